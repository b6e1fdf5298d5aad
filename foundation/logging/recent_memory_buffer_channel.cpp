/*
 * Appends each line to a deque, trims it from the front and copies it out for readers, all under
 * one mutex.
 */
#include "foundation/logging/recent_memory_buffer_channel.h"

namespace lum::service_library {

void RecentMemoryBufferChannel::log(const Poco::Message& message) {
  std::lock_guard lock(mutex_);
  lines_.push_back(message.getText());
  while (lines_.size() > kCapacity) lines_.pop_front();
}

std::vector<std::string> RecentMemoryBufferChannel::lines() const {
  std::lock_guard lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

Poco::AutoPtr<RecentMemoryBufferChannel> recentLinesChannel() {
  // The reference taken here is never released.
  static auto* const ring = new RecentMemoryBufferChannel();
  // Passing true makes the handle take its own reference, so releasing it leaves the ring alive.
  return Poco::AutoPtr<RecentMemoryBufferChannel>(ring, true);
}

}  // namespace lum::service_library
