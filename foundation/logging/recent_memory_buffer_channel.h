#pragma once

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Message.h>

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace lum::service_library {

// The most recent formatted lines, in memory.
class RecentMemoryBufferChannel : public Poco::Channel {
 public:
  static constexpr std::size_t kCapacity = 49;

  RecentMemoryBufferChannel() = default;

  // Keeps the message's text, dropping the oldest lines beyond the capacity.
  void log(const Poco::Message& message) override;

  // Oldest first.
  std::vector<std::string> lines() const;

 protected:
  ~RecentMemoryBufferChannel() override = default;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> lines_;
};

// The process-wide ring. It is never destroyed, so it outlives every logger that may write to it while
// the process exits.
Poco::AutoPtr<RecentMemoryBufferChannel> recentLinesChannel();

}  // namespace lum::service_library
