#include "prelauncher/launch/launcher_start.h"

#include <optional>

#include "foundation/logging/log.h"
#include "foundation/processes/child_start.h"
#include "foundation/strings/local_bytes.h"
#include "prelauncher/command_line/argument_list_text.h"
#include "prelauncher/command_line/command_line_option.h"
#include "prelauncher/launch/direct_game_launch.h"
#include "prelauncher/launch/game_launch.h"
#include "prelauncher/launch/launcher_command.h"
#include "prelauncher/launch/launcher_folders.h"
#include "prelauncher/launch/launcher_program_interface.h"

namespace lum::prelauncher_application::internals {

QStringList buildLauncherArguments(const file_system::Path& gameFolder, bool launcherExisted,
                                   bool nonInitialLaunch, const Options& options,
                                   const QString& sessionIdentifier) {
  QStringList arguments{prelauncher::makeCommandLineOption("launcher-game-directory",
                                                           fundamentals::fromLocalBytes(gameFolder.string())),
                        prelauncher::makeCommandLineOption("launcher-session-identifier", sessionIdentifier)};
  if (!launcherExisted) arguments << launcher_interface::firstLaunchFlag;
  if (nonInitialLaunch) {
    service_library::logInformation("Will run ZODazodezar in headless mode.");
    arguments << launcher_interface::headlessFlag;
  }
  if (options.fallback.hasValue()) {
    arguments << prelauncher::makeCommandLineOption("launcher-fallback", options.fallback.value());
  }
  arguments << options.forwardedArguments;
  return arguments;
}

bool startLauncher(const Options& options, const file_system::Path& gameFolder,
                   const configuration::LauncherConfiguration& configuration, bool nonInitialLaunch,
                   bool launcherExisted, const QString& sessionIdentifier) {
  const QStringList arguments =
      buildLauncherArguments(gameFolder, launcherExisted, nonInitialLaunch, options, sessionIdentifier);
  const file_system::Path folder(fundamentals::toLocalBytes(environment::launcherInstallDirectory()));
  const file_system::Path program = folder / launcher_interface::launcherExecutableName;
  const process_launching::DetachedStart start(program.string(), fundamentals::toLocalBytes(arguments),
                                               folder.string());
  service_library::logInformation("Starting ZODazodezar. Program: '{}'. Arguments: {}.", start.program(),
                                  argumentListForLog(arguments));

  // Empty when a crash on another thread has started the game meanwhile.
  const std::optional<process_launching::ChildStart> launched = prelauncher::startGameOrLauncherOnce(start);
  if (launched && launched->started()) {
    service_library::logInformation("Successfully ran ZODazodezar with PID {}.", launched->pid);
    return true;
  }
  service_library::logError("Failed to run ZODazodezar! Falling back to launching the game.");
  launchGameDirectly(gameFolder, configuration, options);
  return false;
}

}  // namespace lum::prelauncher_application::internals
