#pragma once

#include <Poco/JSON/Object.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/environment/channel_setting.h"
#include "foundation/fundamentals/optional.h"

// Readers of single keys of environment.json.
namespace lum::environment {

// "updateChannel" as text; empty without the key. Throws Poco exceptions for a value that has no text.
fundamentals::Optional<std::string> readUpdateChannel(const Poco::JSON::Object& root);

// "loggingChannels": names (at `defaultLevel`) and {"level", "name"} objects, in order. A fault is logged
// and ends the reading; the channels read before it are kept.
std::vector<ChannelSetting> readLoggingChannels(const Poco::JSON::Object& root, std::uint32_t defaultLevel);

// "endpoints": service name to host text. A fault is logged; the members read before it are kept.
std::unordered_map<std::string, std::string> readEndpointOverrides(const Poco::JSON::Object& root);

}  // namespace lum::environment
