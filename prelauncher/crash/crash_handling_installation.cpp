/*
 * Switches crash handling on and off for a given handler: its crash function, the terminate
 * handler and the signal actions change together while the mutex keeps triggers on other threads
 * waiting. The record returned by installing has to be handed back when uninstalling.
 */
#include "prelauncher/crash/crash_handling_installation.h"

#include <mutex>
#include <utility>

#include "foundation/logging/log.h"
#include "prelauncher/crash/error_code_formatter.h"
#include "prelauncher/crash/internal/crash_handlers.h"

namespace lum::crash_handling {

CrashHandlingInstallation installCrashHandling(CrashHandler& handler, CrashHandler::Handler crashFunction,
                                               std::span<const int> crashSignals) {
  std::lock_guard lock(handler.mutex());
  // Stored before any handler is installed, so a crash that arrives through one finds a function
  // to run.
  handler.setHandler(std::move(crashFunction));
  CrashHandlingInstallation installation;
  installation.previousTerminateHandler = std::set_terminate(terminateHandler);
  for (const int signal : crashSignals) {
    installation.signalError = installCrashSignalHandler(signal);
    if (installation.signalError) break;
  }
  return installation;
}

void uninstallCrashHandling(CrashHandler& handler, const CrashHandlingInstallation& installation,
                            std::span<const int> crashSignals) {
  std::lock_guard lock(handler.mutex());
  service_library::logTrace("Uninstalling crash handler.");
  for (const int signal : crashSignals) {
    // Signals that installing never reached are reset as well: after a failure at the second of
    // three, the third still gets its default action.
    if (const std::error_code error = restoreDefaultSignalAction(signal)) {
      service_library::logError("Failed to uninstall signal {} in the crash signal handler, {}.", signal,
                                error);
    }
  }
  std::set_terminate(installation.previousTerminateHandler);
  handler.setHandler({});
}

}  // namespace lum::crash_handling
