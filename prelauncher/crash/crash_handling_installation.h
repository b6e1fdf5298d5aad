#pragma once

#include <exception>
#include <span>
#include <system_error>

#include "prelauncher/crash/crash_handler.h"
#include "prelauncher/crash/crash_signals.h"

namespace lum::crash_handling {

// What installing changed, so that uninstalling can put it back.
struct CrashHandlingInstallation {
  std::terminate_handler previousTerminateHandler = nullptr;
  // The error of the first signal that could not be installed (the later ones were not tried).
  std::error_code signalError;
};

// Under the handler's mutex: stores the crash function, installs the terminate handler, then the signal
// handler for each of `crashSignals` in order, stopping at the first failure. Logs nothing, since it
// runs before logging is set up; the caller logs the outcome.
CrashHandlingInstallation installCrashHandling(CrashHandler& handler, CrashHandler::Handler crashFunction,
                                               std::span<const int> crashSignals = kCrashSignals);

// Under the handler's mutex: gives every one of `crashSignals` its default action (logging each failure
// and going on), restores the terminate handler that was there before, and removes the crash function.
void uninstallCrashHandling(CrashHandler& handler, const CrashHandlingInstallation& installation,
                            std::span<const int> crashSignals = kCrashSignals);

}  // namespace lum::crash_handling
