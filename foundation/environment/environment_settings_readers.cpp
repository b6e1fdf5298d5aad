/*
 * Turns three keys of the parsed root object into typed values. They treat faults differently: the
 * channel and endpoint readers catch Poco exceptions and return what they have gathered so far,
 * while the update channel reader lets them pass to its caller.
 */
#include "foundation/environment/environment_settings_readers.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>

#include "foundation/logging/log.h"
#include "foundation/logging/log_message.h"

namespace lum::environment {

fundamentals::Optional<std::string> readUpdateChannel(const Poco::JSON::Object& root) {
  // Only an absent key gives an empty result. A key with the value null counts as present, and its
  // conversion throws.
  if (!root.has("updateChannel")) return {};
  return fundamentals::Optional<std::string>(root.get("updateChannel").convert<std::string>());
}

std::vector<ChannelSetting> readLoggingChannels(const Poco::JSON::Object& root, std::uint32_t defaultLevel) {
  std::vector<ChannelSetting> channels;
  try {
    // A missing key is a fault too: extracting from an empty value throws.
    const auto elements = root.get("loggingChannels").extract<Poco::JSON::Array::Ptr>();
    if (elements.isNull()) throw Poco::NullPointerException("loggingChannels");
    for (std::size_t index = 0; index < elements->size(); ++index) {
      const Poco::Dynamic::Var element = elements->get(static_cast<unsigned int>(index));
      if (element.isString()) {
        // A bare name carries no level of its own, so it takes the general one.
        channels.push_back(ChannelSetting{defaultLevel, element.extract<std::string>()});
        continue;
      }
      // Any other type, such as the number 5, throws here and ends the loop: ["Timer", 5,
      // "Security"] yields only "Timer".
      const auto object = element.extract<Poco::JSON::Object::Ptr>();
      if (object.isNull()) {
        service_library::logWarning("Log channel element is neither a string nor an object. Skipping.");
        continue;
      }
      // Both values are read before the push, so an object without a level or name adds no
      // half-filled channel.
      channels.push_back(
          ChannelSetting{object->getValue<std::uint32_t>("level"), object->getValue<std::string>("name")});
    }
  } catch (const Poco::Exception& exception) {
    service_library::logWarning("Could not read logging channel information.{}",
                                service_library::formatExceptionSuffix(exception));
  }
  return channels;
}

std::unordered_map<std::string, std::string> readEndpointOverrides(const Poco::JSON::Object& root) {
  std::unordered_map<std::string, std::string> endpoints;
  // Unlike the logging channels, absent or null endpoints are no fault and give an empty map
  // without a warning.
  if (!root.has("endpoints") || root.isNull("endpoints")) return endpoints;
  try {
    const auto object = root.get("endpoints").extract<Poco::JSON::Object::Ptr>();
    if (object.isNull()) throw Poco::NullPointerException("endpoints");
    // Poco's object iterates in key order, not in file order, so a bad host under "b" keeps "a"
    // and drops "c" wherever they stand in the file. Numbers become text: 8443 gives "8443".
    for (const auto& [service, host] : *object) endpoints.emplace(service, host.convert<std::string>());
  } catch (const Poco::Exception& exception) {
    service_library::logWarning("Could not read endpoint override information.{}",
                                service_library::formatExceptionSuffix(exception));
  }
  return endpoints;
}

}  // namespace lum::environment
