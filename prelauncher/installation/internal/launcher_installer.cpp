#include "prelauncher/installation/internal/launcher_installer.h"

#include <fmt/format.h>

#include <functional>
#include <string>

#include "foundation/file_system/file_queries.h"
#include "foundation/fundamentals/version.h"
#include "foundation/logging/log.h"
#include "foundation/strings/local_bytes.h"
#include "prelauncher/command_line/argument_list_text.h"
#include "prelauncher/installation/internal/msiexec_program.h"
#include "prelauncher/launch/launcher_folders.h"
#include "prelauncher/launch/launcher_program_interface.h"

namespace lum::prelauncher_application {
namespace {

// The native form of a path handed to an installer.
QString nativeText(const file_system::Path& path) {
  return fundamentals::fromLocalBytes(path.toNativeSeparators().string());
}

// Starts the prepared installer and judges how it ended. `failedWithCode` gives the error text of a
// normal exit with a code other than 0.
bool runInstaller(ChildProcess process, const ChildProcessWaits& waits,
                  const std::function<std::string(int)>& failedWithCode) {
  service_library::logInformation("Launching installer: '{}'.", process->program().toStdString());
  service_library::logInformation("Installer arguments: {}.", argumentListForLog(process->arguments()));

  process->start(QIODevice::ReadWrite);
  if (!process->waitForStarted(static_cast<int>(waits.start.count()))) {
    service_library::logError("Waiting for Launcher Installer start failed. {} ({}).",
                              process->errorString().toStdString(), static_cast<int>(process->error()));
    return false;
  }
  process->waitForFinished(static_cast<int>(waits.finish.count()));
  // An installer that has not finished has not installed anything yet. It is left running (destroying
  // its QProcess would kill it halfway), and the launcher is not used.
  if (isStillRunning(*process)) {
    service_library::logError(
        "Launcher Installer is still running after {} ms. Assuming installation failed.",
        waits.finish.count());
    return false;
  }

  switch (process->exitStatus()) {
    case QProcess::NormalExit:
      if (process->exitCode() == 0) {
        service_library::logInformation("Launcher Installer succeed.");
        return true;
      }
      service_library::logError("{}", failedWithCode(process->exitCode()));
      return false;
    case QProcess::CrashExit:
      service_library::logError("Launcher Installer crashed. {} ({}).", process->errorString().toStdString(),
                                static_cast<int>(process->error()));
      return false;
  }
  service_library::logError("Unrecognized exit status: {}. Assuming installation failed.",
                            static_cast<int>(process->exitStatus()));
  return false;
}

}  // namespace

bool installFromMsi(const file_system::Path& gameFolder, const QString& packageName,
                    const ChildProcessWaits& waits) {
  ChildProcess process = makeChildProcess();
  process->setWorkingDirectory(fundamentals::fromLocalBytes(gameFolder.string()));
  process->setProgram(internals::msiexecProgram());
  process->setArguments(launcher_interface::msiexecArguments(
      nativeText(gameFolder / fundamentals::toLocalBytes(packageName)),
      nativeText(environment::launcherLogsDirectory() / launcher_interface::installerLogFileName)));
  return runInstaller(std::move(process), waits, [](int code) {
    return fmt::format("Launcher Installer failed, exit status {}.", code);
  });
}

bool installFromSetup(const file_system::Path& gameFolder, const QString& setupName,
                      const ChildProcessWaits& waits) {
  ChildProcess process = makeChildProcess(gameFolder, setupName);
  process->setArguments(launcher_interface::setupArguments());
  return runInstaller(std::move(process), waits,
                      [](int code) { return fmt::format("Launcher Installer failed. Code: {}.", code); });
}

namespace internals {

bool runLauncherInstaller(const file_system::Path& gameFolder, const ChildProcessWaits& waits) {
  const file_system::Path setup = gameFolder / launcher_interface::setupExecutableName;
  if (file_system::fileExists(setup.string())) {
    return installFromSetup(gameFolder, launcher_interface::setupExecutableName, waits);
  }
  return installFromMsi(
      gameFolder,
      QString::fromStdString(fmt::format(launcher_interface::msiPackageNameFormat, fundamentals::ownVersion)),
      waits);
}

}  // namespace internals

}  // namespace lum::prelauncher_application
