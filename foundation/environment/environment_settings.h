#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/environment/channel_setting.h"
#include "foundation/fundamentals/optional.h"

namespace lum::environment {

// The store client's environment settings, from its environment.json.
struct EnvironmentSettings {
  fundamentals::Optional<std::string> updateChannel;
  std::vector<ChannelSetting> loggingChannels;
  std::uint32_t loggingLevel = 6;  // POCO priority
  std::uint32_t maxLogFiles = 10;
  std::uint32_t maxLogFileSize = 5;  // megabytes
  bool splitClientLogs = false;
  std::unordered_map<std::string, std::string> endpoints;  // service name to host
};

// The process-wide settings, read from the file on the first call that completes; never changed after.
// Missing, unreadable or malformed content is logged and leaves the defaults; never throws for it.
const EnvironmentSettings& environmentSettings();

namespace internals {

// The settings read from the file at `path`; the defaults when the path is unknown (empty) or no file is
// there.
EnvironmentSettings loadEnvironmentSettings(const fundamentals::Optional<std::string>& path);

}  // namespace internals

}  // namespace lum::environment
