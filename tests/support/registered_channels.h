#pragma once

#include <string>
#include <vector>

#include "foundation/logging/channel_registry.h"

namespace lum::testing {

// Registers the named log channels at trace level while it lives, as the logging set-up does for
// configured channels, and puts back the channels registered before.
class RegisteredChannels {
 public:
  explicit RegisteredChannels(const std::vector<std::string>& names);
  ~RegisteredChannels();
  RegisteredChannels(const RegisteredChannels&) = delete;
  RegisteredChannels& operator=(const RegisteredChannels&) = delete;

 private:
  std::vector<service_library::RegisteredChannel> previous_;
};

}  // namespace lum::testing
