#include "prelauncher/installation/internal/legacy_uninstaller.h"

#include <exception>

#include "foundation/file_system/delete.h"
#include "foundation/fundamentals/scope_guard.h"
#include "foundation/logging/log.h"
#include "prelauncher/launch/launcher_program_interface.h"

namespace lum::prelauncher_application::legacy {
namespace {

// Runs the uninstaller and logs how it ended; answers whether it is still running.
bool runUninstaller(const file_system::Path& launcherFolder, const ChildProcessWaits& waits) {
  const ChildProcess process = makeChildProcess();
  process->setProgram(
      QString::fromStdString((launcherFolder / launcher_interface::legacyUninstallerName).string()));
  process->setArguments(launcher_interface::legacyUninstallerArguments());
  service_library::logInformation("Launching legacy uninstaller, '{}'.", process->program().toStdString());

  process->start(QIODevice::ReadWrite);
  if (!process->waitForStarted(static_cast<int>(waits.start.count()))) {
    service_library::logError("Waiting for the legacy uninstaller to start failed, {}. {}",
                              static_cast<int>(process->error()), process->errorString().toStdString());
    return false;
  }
  process->waitForFinished(static_cast<int>(waits.finish.count()));
  if (isStillRunning(*process)) {
    service_library::logError("The legacy uninstaller is still running after {} ms. Its files are kept.",
                              waits.finish.count());
    return true;
  }

  switch (process->exitStatus()) {
    case QProcess::NormalExit:
      if (process->exitCode() != 0) {
        service_library::logError("The legacy uninstaller failed. Code: {}.", process->exitCode());
      }
      return false;
    case QProcess::CrashExit:
      service_library::logError("The legacy uninstaller crashed, {}. {}", static_cast<int>(process->error()),
                                process->errorString().toStdString());
      return false;
  }
  service_library::logError("Unrecognized exit status: {}. Assuming uninstallation failed.",
                            static_cast<int>(process->exitStatus()));
  return false;
}

}  // namespace

void uninstallLegacyInstaller(const file_system::Path& launcherFolder, const ChildProcessWaits& waits) {
  bool stillRunning = false;
  // Runs once the uninstaller's process object has been released, on every way out.
  const fundamentals::NamedScopeGuard removeFiles(
      "Remove legacy uninstaller.", [&launcherFolder, &stillRunning] {
        // Deleting the files of a running uninstaller would break it halfway.
        if (stillRunning) return;
        try {
          for (const char* name : launcher_interface::legacyUninstallerFiles) {
            file_system::deleteFile(launcherFolder / name);
          }
        } catch (const std::exception& error) {
          service_library::logError("Failed to clean-up legacy uninstaller files. {}", error.what());
        }
      });
  stillRunning = runUninstaller(launcherFolder, waits);
}

}  // namespace lum::prelauncher_application::legacy
