#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/environment/channel_setting.h"
#include "foundation/environment/environment_type.h"
#include "foundation/file_system/path.h"
#include "foundation/fundamentals/optional.h"

namespace lum::service_library {

// Builds the channel graph behind the logging front-end: the size-rotated log file, the ring of recent
// lines, one file per named channel when split, and a console unless the mode is 0; registers the named
// channels, sets the levels and writes the start banner. Only the first call has an effect. Runs on the
// main thread before other threads exist.
void setupLogging(const std::string& loggerName, const file_system::Path& logFilePath,
                  const std::string& versionText, const std::string& buildTimeText,
                  const std::vector<environment::ChannelSetting>& channels, std::int32_t level,
                  std::uint32_t maxLogFiles, std::uint32_t maxLogFileSize, std::int32_t consoleMode,
                  bool splitChannelLogs);

// As setupLogging, for a program that has nowhere to keep its log file: the ring of recent lines and the
// console (unless the mode is 0) only, and no file of a channel either.
void setupLoggingWithoutFile(const std::string& loggerName, const std::string& versionText,
                             const std::string& buildTimeText,
                             const std::vector<environment::ChannelSetting>& channels, std::int32_t level,
                             std::int32_t consoleMode);

namespace internals {

struct LoggingSetup {
  std::string loggerName;
  // None: no log file, and no file of a channel.
  fundamentals::Optional<file_system::Path> logFilePath;
  std::string versionText;
  std::string buildTimeText;
  std::vector<environment::ChannelSetting> channels;
  std::int32_t level = 6;
  std::uint32_t maxLogFiles = 10;
  std::uint32_t maxLogFileSize = 5;
  std::int32_t consoleMode = 0;
  bool splitChannelLogs = false;
};

// The set-up itself, every time it is called (setupLogging calls it once). Loggers that exist already
// are given the new channels too, and the lines kept from before are written after the banner.
void installLogging(const LoggingSetup& setup, environment::EnvironmentType environmentType);

// The application logger's level: the setting clamped to 1 (fatal) ... 8 (trace).
int applicationLevel(std::int32_t level);

}  // namespace internals

}  // namespace lum::service_library
