#pragma once

#include <cstdint>
#include <string>

namespace lum::environment {

// One named logging channel of the store client's settings.
struct ChannelSetting {
  std::uint32_t level = 0;  // POCO priority
  std::string name;

  friend bool operator==(const ChannelSetting&, const ChannelSetting&) = default;
};

}  // namespace lum::environment
