/*
 * Turns the end of a launcher process into either a log line or a LauncherVerificationFailed. The
 * caller starts the process; waitForLauncherCommand then waits for the start, waits for the
 * finish, and looks at the exit status before the exit code. Running out of time in the second
 * wait is no failure.
 */
#include "prelauncher/launch/launcher_command.h"

#include <fmt/format.h>

#include "foundation/logging/log.h"
#include "prelauncher/launch/internal/launcher_verification_failed.h"

namespace lum::prelauncher_application {

// Code 0 does not mean success here: it is QProcess::FailedToStart.
std::string processErrorText(const QProcess& process) {
  return fmt::format("{} (code: {})", process.errorString().toStdString(), static_cast<int>(process.error()));
}

void waitForLauncherCommand(QProcess& process, const ChildProcessWaits& waits) {
  if (!process.waitForStarted(static_cast<int>(waits.start.count()))) {
    throw LauncherVerificationFailed(
        fmt::format("Waiting for ZODazodezar failed, process error: {}.", processErrorText(process)));
  }
  // A command still running now reports a normal exit with code 0, and so counts as successful.
  process.waitForFinished(static_cast<int>(waits.finish.count()));

  const QProcess::ExitStatus status = process.exitStatus();
  // A crash is ruled out first because QProcess gives a meaningful exit code only for a normal
  // exit.
  if (status == QProcess::CrashExit) {
    throw LauncherVerificationFailed(
        fmt::format("ZODazodezar crashed, process error: {}.", processErrorText(process)));
  }
  if (status != QProcess::NormalExit) {
    service_library::logWarning("Unrecognized exist status: {}. Assuming the command successful.",
                                static_cast<int>(status));
    return;
  }
  if (process.exitCode() != 0) {
    throw LauncherVerificationFailed(
        fmt::format("ZODazodezar command returned error: {}.", process.exitCode()));
  }
  service_library::logInformation("ZODazodezar command was successful.");
}

}  // namespace lum::prelauncher_application
