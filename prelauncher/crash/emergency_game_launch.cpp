#include "prelauncher/crash/emergency_game_launch.h"

#include <QCoreApplication>
#include <exception>
#include <optional>
#include <utility>

#include "foundation/fundamentals/try_construct.h"
#include "foundation/logging/log.h"
#include "prelauncher/crash/internal/crash_report.h"
#include "prelauncher/launch/game_launch.h"
#include "prelauncher/launch/launcher_folders.h"
#include "prelauncher/command_line/options.h"
#include "prelauncher/configuration/read_launcher_configuration.h"

namespace lum::crash_handling {

using service_library::logCritical;
using service_library::logError;
using service_library::logInformation;

namespace {

// Lets tryConstruct read the configuration, so that every failure becomes an empty result and a warning.
struct ConfigurationOfFolder {
  explicit ConfigurationOfFolder(const file_system::Path& folder)
      : configuration(configuration::readLauncherConfiguration(folder)) {}
  configuration::LauncherConfiguration configuration;
};

void launchFallback(const file_system::Path& gameFolder,
                    const configuration::LauncherConfiguration& configuration,
                    const QStringList& forwardedArguments) {
  if (prelauncher::gameOrLauncherStarted()) {
    logInformation("The game or ZODazodezar was already started in this run, the game is not started again.");
    return;
  }
  try {
    // The outcome is not examined: there is nothing left to fall back to.
    prelauncher::launchGame(gameFolder, configuration.executables.at(configuration.fallback),
                            forwardedArguments);
  } catch (const std::exception& error) {
    logError("Failed to launch the game's fallback executable '{}' after the crash: {}",
             configuration.fallback.toStdString(), error.what());
  }
}

void handleCrash(CrashHandler::CrashType type, const std::string& reason,
                 const fundamentals::Optional<std::string>& stackTrace, int& argc, char** argv,
                 const internals::CrashReportFunction& report) {
  // A crash before the application was made, or after it was destroyed, still needs the game folder.
  std::optional<QCoreApplication> application;
  if (QCoreApplication::instance() == nullptr) application.emplace(argc, argv);

  const file_system::Path gameFolder(QCoreApplication::applicationDirPath().toStdString());
  const std::string gameId = internals::startFallbackGame(gameFolder, QCoreApplication::arguments());

  report(type, reason, stackTrace, gameId, internals::launcherCertificatesFile());
}

}  // namespace

CrashHandler::Handler emergencyLaunchGame(int& argc, char** argv) {
  return internals::emergencyLaunchGame(argc, argv, sendCrashReport);
}

namespace internals {

CrashHandler::Handler emergencyLaunchGame(int& argc, char** argv, CrashReportFunction report) {
  return [&argc, argv, report = std::move(report)](CrashHandler::CrashType type, std::string reason,
                                                   fundamentals::Optional<std::string> stackTrace) {
    handleCrash(type, reason, stackTrace, argc, argv, report);
  };
}

fundamentals::Optional<file_system::Path> launcherCertificatesFile() {
  try {
    if (!environment::launcherFoldersAvailable()) return {};
    return fundamentals::Optional<file_system::Path>(
        file_system::Path(environment::launcherInstallDirectory().toStdString()) / "resources" /
        "certificates.pem");
  } catch (const std::exception& error) {
    // The report still goes out, trusting what the system trusts.
    logError("The launcher's CA certificates file cannot be named: {}", error.what());
    return {};
  }
}

std::string startFallbackGame(const file_system::Path& gameFolder, const QStringList& arguments) {
  const fundamentals::Optional<ConfigurationOfFolder> read =
      fundamentals::tryConstruct<ConfigurationOfFolder>(gameFolder);
  const prelauncher_application::Options options = prelauncher_application::parseOptions(arguments);
  if (!read.hasValue()) {
    logCritical("Cannot use the game's fallback description without its configuration information.");
    return "Unknown";
  }
  const configuration::LauncherConfiguration& configuration = read.value().configuration;
  launchFallback(gameFolder, configuration, options.forwardedArguments);
  return configuration.gameId.value().toStdString();
}

}  // namespace internals

}  // namespace lum::crash_handling
