#include "prelauncher/launch/launcher_verification.h"

#include <exception>

#include "foundation/logging/log.h"
#include "prelauncher/command_line/argument_list_text.h"
#include "prelauncher/launch/direct_game_launch.h"
#include "prelauncher/launch/child_process.h"
#include "prelauncher/launch/launcher_command.h"
#include "prelauncher/launch/launcher_folders.h"
#include "prelauncher/launch/launcher_program_interface.h"

namespace lum::prelauncher_application {

void verifyLauncher(const QString& folder, const QString& executableName, const ChildProcessWaits& waits) {
  const ChildProcess process = makeChildProcess(file_system::Path(folder.toStdString()), executableName);
  process->setArguments({launcher_interface::verifyFlag});
  service_library::logInformation("Starting ZODazodezar verification. Program: '{}'. Arguments: {}.",
                                  process->program().toStdString(), argumentListForLog(process->arguments()));
  process->start(QIODevice::ReadWrite);
  waitForLauncherCommand(*process, waits);
}

namespace internals {

bool verifyLauncherOrLaunchGame(const Options& options, const file_system::Path& gameFolder,
                                const configuration::LauncherConfiguration& configuration,
                                const ChildProcessWaits& waits) {
  try {
    verifyLauncher(environment::launcherInstallDirectory(), launcher_interface::launcherExecutableName,
                   waits);
    return true;
  } catch (const std::exception& error) {
    service_library::logError("ZODazodezar verification failed. Falling back to launching the game. {}",
                              error.what());
  }
  launchGameDirectly(gameFolder, configuration, options);
  return false;
}

}  // namespace internals

}  // namespace lum::prelauncher_application
