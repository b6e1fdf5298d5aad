#include "prelauncher/app/start_logging.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <fmt/format.h>

#include "foundation/file_system/path_join.h"
#include "foundation/fundamentals/version.h"
#include "foundation/logging/log.h"
#include "foundation/logging/logging_setup.h"
#include "foundation/platform/operating_system.h"

namespace lum::prelauncher {

using service_library::logInformation;
using service_library::logWarning;

namespace {

void logPlatformAndWorkingDirectory() {
  logInformation("{}", internals::platformIdentification(
                           fundamentals::toString(fundamentals::detectOperatingSystem()),
                           fundamentals::toString(fundamentals::detectOsBitness()), environment::wineVersion()));

  const std::string fileSystem = QStorageInfo(".").fileSystemType().toStdString();
  if (fileSystem.empty()) logWarning("Got empty filesystem type for path '{}'", ".");
  logInformation("Current working directory: '{}', filesystem: '{}'.",
                 QFileInfo(".").canonicalFilePath().toStdString(), fileSystem);
}

}  // namespace

void startLogging(const std::string& loggerName, const std::string& fileName,
                  const service_library::LoggingSettings& settings, const file_system::Path& logsFolder) {
  const file_system::Path logFilePath = file_system::joinPath(logsFolder, fileName);
  service_library::setupLogging(loggerName, logFilePath, fmt::format("{}", fundamentals::ownVersion),
                                internals::buildTimeText(), settings.channels, settings.level,
                                settings.maxLogFiles, settings.maxLogFileSize, settings.consoleMode,
                                settings.splitChannelLogs);
  logPlatformAndWorkingDirectory();
}

void startLoggingWithoutFile(const std::string& loggerName, const service_library::LoggingSettings& settings) {
  service_library::setupLoggingWithoutFile(loggerName, fmt::format("{}", fundamentals::ownVersion),
                                           internals::buildTimeText(), settings.channels, settings.level,
                                           settings.consoleMode);
  logPlatformAndWorkingDirectory();
}

namespace internals {

const char* buildTimeText() { return LUM_BUILD_TIME; }

std::string platformIdentification(const std::string& operatingSystem, const std::string& bitness,
                                   const environment::WineVersion& wine) {
  if (wine.isWine) {
    return fmt::format("Platform identification: {} {}-bit, WINE {}", operatingSystem, bitness, wine.version);
  }
  return fmt::format("Platform identification: {} {}-bit", operatingSystem, bitness);
}

}  // namespace internals

}  // namespace lum::prelauncher
