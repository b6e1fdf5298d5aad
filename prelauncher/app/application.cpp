#include "prelauncher/app/application.h"

#include <QDir>
#include <QtGlobal>

#include "foundation/file_system/file_queries.h"
#include "foundation/file_system/path.h"
#include "foundation/fundamentals/version.h"
#include "foundation/logging/log.h"
#include "foundation/strings/local_bytes.h"
#include "foundation/strings/uuid.h"
#include "prelauncher/app/exit_code.h"
#include "prelauncher/command_line/options.h"
#include "prelauncher/configuration/read_launcher_configuration.h"
#include "prelauncher/crash/crash_triggers.h"
#include "prelauncher/crash/emergency_game_launch.h"
#include "prelauncher/events/launcher_skipped_event.h"
#include "prelauncher/installation/launcher_installation.h"
#include "prelauncher/launch/direct_game_launch.h"
#include "prelauncher/launch/launcher_folders.h"
#include "prelauncher/launch/launcher_program_interface.h"
#include "prelauncher/launch/launcher_start.h"
#include "prelauncher/launch/launcher_verification.h"
#include "prelauncher/launch/non_initial_launch.h"

namespace lum::prelauncher {

using service_library::logDebug;
using service_library::logError;
using service_library::logInformation;
namespace pass = prelauncher_application::internals;

namespace {

// Qt settings of the pre-launcher's own start that would otherwise be inherited by the launcher and the game.
constexpr const char* kUnsetQtVariables[] = {
    "QT_D3CREATE_MULTITHREADED", "QT_DISABLE_WIN_FONTS", "QT_OPENGL",
    "QT_OPENGL_BUGLIST",         "QT_PLUGIN_PATH",       "QT_QPA_PLATFORM_PLUGIN_PATH",
};

void unsetQtVariables() {
  logInformation("Unsetting Qt env variables.");
  for (const char* name : kUnsetQtVariables) {
    logDebug("Unsetting {} {}.", name, qunsetenv(name) ? "succeeded" : "failed");
  }
}

file_system::Path launcherExecutablePath() {
  return file_system::Path(QDir::cleanPath(environment::launcherInstallDirectory() + QDir::separator() +
                                           launcher_interface::launcherExecutableName)
                               .toStdString());
}

}  // namespace

Application::Application(int& argc, char** argv)
    : QCoreApplication(argc, argv), sessionIdentifier_(fundamentals::createUuidString()) {
  unsetQtVariables();
  setOrganizationName("Vendrica");
  setOrganizationDomain("Quillmoor LUM");
  setApplicationName("RADeveveveroru");
  setApplicationVersion(QString::fromStdString(fmt::format("{:f}", fundamentals::ownVersion)));
}

Application::~Application() = default;

int Application::run() {
  const prelauncher_application::Options options = prelauncher_application::parseOptions(arguments());
  if (options.launcherVerify) {
    logInformation("Verification successful.");
    return kSucceeded;
  }
  if (options.crashException) {
    crash_handling::crashException();
  } else if (options.crashSignal) {
    crash_handling::crashSignal();
  }

  const file_system::Path gameFolder(fundamentals::toLocalBytes(applicationDirPath()));
  const configuration::LauncherConfiguration configuration =
      configuration::readLauncherConfiguration(gameFolder);
  // From here on a crash starts the game before it does anything else.
  crash_handling::prepareFallbackGame(gameFolder, configuration, options.forwardedArguments);
  const bool nonInitialLaunch = pass::isNonInitialGameLaunch(configuration);

  if (options.launcherSkip) {
    logInformation("Skipping ZODazodezar due to commandline options.");
    const bool gameStarted = pass::launchGameDirectly(gameFolder, configuration, options);
    sendLauncherSkippedEvent(configuration.gameId);
    return gameStarted ? kSucceeded : kSkippedWithoutGame;
  }

  // Without the per-user folder there is nowhere to install the launcher; no path is built at the root.
  if (!environment::launcherFoldersAvailable()) {
    logError("ZODazodezar's folders are unavailable. Falling back to launching the game.");
    pass::launchGameDirectly(gameFolder, configuration, options);
    return kInstallingFailed;
  }

  const file_system::Path launcherExecutable = launcherExecutablePath();
  const bool launcherExisted = file_system::fileExists(launcherExecutable.string());
  logInformation("ZODazodezar executable does{} exist at '{}'.", launcherExisted ? "" : "n't",
                 launcherExecutable);

  if (!pass::installLauncherIfNeeded(options, gameFolder, configuration, launcherExisted))
    return kInstallingFailed;
  if (!pass::verifyLauncherOrLaunchGame(options, gameFolder, configuration)) return kVerifyingFailed;
  if (!pass::startLauncher(options, gameFolder, configuration, nonInitialLaunch, launcherExisted,
                           sessionIdentifier_)) {
    return kStartingLauncherFailed;
  }
  return kSucceeded;
}

void Application::sendLauncherSkippedEvent(const environment::LumGameId& gameId) const {
  prelauncher::sendLauncherSkippedEvent(gameId, sessionIdentifier_);
}

}  // namespace lum::prelauncher
