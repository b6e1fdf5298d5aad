/*
 * Decides whether traffic dumps are wanted by finding the channel's level in a settings list and
 * comparing the asked priority with it. The public function caches the level found in the process
 * settings, while the internal overload searches the list it is given on each call.
 */
#include "foundation/logging/http_traffic.h"

#include <algorithm>

#include "foundation/environment/environment_settings.h"

namespace lum::service_library {
namespace {

constexpr const char* kHttpTrafficChannel = "HttpTraffic";

struct TrafficLevel {
  bool configured = false;
  std::int32_t level = 0;  // compared signed, as POCO compares the level it is given
};

TrafficLevel trafficLevel(const std::vector<environment::ChannelSetting>& channels) {
  const auto found = std::find_if(
      channels.begin(), channels.end(),
      [](const environment::ChannelSetting& channel) { return channel.name == kHttpTrafficChannel; });
  if (found == channels.end()) return {};
  return {true, static_cast<std::int32_t>(found->level)};
}

bool allows(const TrafficLevel& traffic, std::int32_t priority) {
  // Lower numbers are more severe: level 7 allows 6 and 7 but not 8.
  return traffic.configured && priority <= traffic.level;
}

}  // namespace

bool isHttpTrafficEnabled(std::int32_t priority) {
  // Initialised by the first call, even with several threads; later changes to the settings have
  // no effect.
  static const TrafficLevel traffic = trafficLevel(environment::environmentSettings().loggingChannels);
  return allows(traffic, priority);
}

namespace internals {

bool isHttpTrafficEnabled(const std::vector<environment::ChannelSetting>& channels, std::int32_t priority) {
  return allows(trafficLevel(channels), priority);
}

}  // namespace internals

}  // namespace lum::service_library
