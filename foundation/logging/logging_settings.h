#pragma once

#include <cstdint>
#include <vector>

#include "foundation/environment/channel_setting.h"

namespace lum::service_library {

// What the logging set-up is asked to build; the entry point fills it from the environment settings.
struct LoggingSettings {
  std::vector<environment::ChannelSetting> channels;  // named channels to register, in order
  std::int32_t level = 6;                             // POCO priority of the application's logger
  std::uint32_t maxLogFiles = 10;                     // archives that survive purging
  std::uint32_t maxLogFileSize = 5;                   // megabytes at which a file is rotated
  std::int32_t consoleMode = 0;                       // 0 none, 2 standard error, other standard log
  bool splitChannelLogs = false;                      // every named channel also gets its own file
};

}  // namespace lum::service_library
