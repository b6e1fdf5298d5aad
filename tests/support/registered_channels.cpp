/*
 * Swaps the process's list of registered channels for the lifetime of an object. The old list is
 * copied before the replacement, so nested objects must end in reverse order.
 */
#include "tests/support/registered_channels.h"

#include <Poco/Message.h>

namespace lum::testing {

RegisteredChannels::RegisteredChannels(const std::vector<std::string>& names)
    : previous_(service_library::registeredChannels()) {
  std::vector<service_library::RegisteredChannel> channels;
  for (const std::string& name : names) channels.push_back({name, Poco::Message::PRIO_TRACE, true});
  service_library::replaceRegisteredChannels(std::move(channels));
}

RegisteredChannels::~RegisteredChannels() { service_library::replaceRegisteredChannels(previous_); }

}  // namespace lum::testing
