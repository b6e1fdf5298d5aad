#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lum::service_library {

// A named channel that may be written; the logging set-up registers one per configured channel.
struct RegisteredChannel {
  std::string name;  // matched exactly, case-sensitively
  std::uint32_t level = 0;  // POCO priority
  bool enabled = false;

  friend bool operator==(const RegisteredChannel&, const RegisteredChannel&) = default;
};

// True when a channel of exactly this name is registered.
bool isChannelRegistered(std::string_view name);

// Copies the first registered channel of exactly this name into `channel`; false when there is none.
bool findRegisteredChannel(std::string_view name, RegisteredChannel& channel);

// Replaces the registered channels, in the given order (the first entry of a name wins on lookup).
void replaceRegisteredChannels(std::vector<RegisteredChannel> channels);

std::vector<RegisteredChannel> registeredChannels();

}  // namespace lum::service_library
