#include "prelauncher/app/program_logging.h"

#include "prelauncher/app/start_logging.h"
#include "prelauncher/launch/launcher_folders.h"

namespace lum::prelauncher {

namespace {

constexpr std::int32_t kConsoleOnStandardLog = 1;

}  // namespace

service_library::LoggingSettings makeLoggingSettings(const environment::EnvironmentSettings& settings) {
  service_library::LoggingSettings logging;
  logging.channels = settings.loggingChannels;
  logging.level = static_cast<std::int32_t>(settings.loggingLevel);
  logging.maxLogFiles = settings.maxLogFiles;
  logging.maxLogFileSize = settings.maxLogFileSize;
  logging.consoleMode = kConsoleOnStandardLog;
  logging.splitChannelLogs = false;
  return logging;
}

void startProgramLogging() {
  const service_library::LoggingSettings settings = makeLoggingSettings(environment::environmentSettings());
  // Without the per-user folder only the log file has nowhere to go.
  if (!environment::launcherFoldersAvailable()) {
    startLoggingWithoutFile("lum-prelauncher", settings);
    return;
  }
  startLogging("lum-prelauncher", "RADeveveveroru.log", settings, environment::launcherLogsDirectory());
}

}  // namespace lum::prelauncher
