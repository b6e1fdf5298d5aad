#pragma once

#include <cstdint>
#include <vector>

#include "foundation/environment/channel_setting.h"

namespace lum::service_library {

// Whether HTTP traffic dumps at `priority` are wanted: the store client's settings list a channel
// "HttpTraffic" whose level is at least `priority`. The answer is worked out once per process.
bool isHttpTrafficEnabled(std::int32_t priority);

namespace internals {

// The same question for a given channel list (the first entry of a name counts).
bool isHttpTrafficEnabled(const std::vector<environment::ChannelSetting>& channels, std::int32_t priority);

}  // namespace internals

}  // namespace lum::service_library
