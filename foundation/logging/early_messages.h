#pragma once

#include <Poco/Message.h>

#include <cstddef>
#include <vector>

namespace lum::service_library::internals {

// Lines written before the logging set-up gave their logger a channel. POCO would drop them; they are
// kept (up to kEarlyMessageLimit) so that the set-up can write them to the log once it exists.
inline constexpr std::size_t kEarlyMessageLimit = 512;

struct EarlyMessages {
  std::vector<Poco::Message> messages;  // oldest first
  std::size_t dropped = 0;              // lines beyond the limit
};

void keepEarlyMessage(Poco::Message message);

// Hands over what has been kept and starts afresh.
EarlyMessages takeEarlyMessages();

}  // namespace lum::service_library::internals
