#include "telemetry/executor/operation_test_support.h"

#include <Poco/Message.h>

#include "telemetry/executor/internal/operation_executor_channel.h"

namespace lum::scheduling::testing {
namespace {

constexpr std::chrono::seconds kGiveUpAfter{10};
constexpr std::chrono::milliseconds kAbortCheckInterval{1};

}  // namespace

void Gate::open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  changed_.notify_all();
}

bool Gate::waitUntilOpen(const fundamentals::AbortSignal& signal) const {
  // The abort signal has nothing to wait on, so it is checked between short waits.
  const auto giveUp = std::chrono::steady_clock::now() + kGiveUpAfter;
  std::unique_lock lock(mutex_);
  while (!open_) {
    if (signal.isAborted() || std::chrono::steady_clock::now() >= giveUp) return false;
    changed_.wait_for(lock, kAbortCheckInterval);
  }
  return true;
}

bool Gate::waitUntilOpen() const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kGiveUpAfter, [this] { return open_; });
}

OperationExecutorChannel::OperationExecutorChannel() : saved_(service_library::registeredChannels()) {
  service_library::replaceRegisteredChannels(
      {{std::string(internals::kOperationExecutorChannel), Poco::Message::PRIO_TRACE, true}});
}

OperationExecutorChannel::~OperationExecutorChannel() { service_library::replaceRegisteredChannels(saved_); }

std::vector<std::string> executorMessages(const lum::testing::LogCapture& capture) {
  std::vector<std::string> messages;
  for (const auto& line : capture.lines()) {
    if (line.logger != internals::kOperationExecutorChannel) continue;
    const auto prefixEnd = line.text.find("]: ");
    messages.push_back(prefixEnd == std::string::npos ? line.text : line.text.substr(prefixEnd + 3));
  }
  return messages;
}

}  // namespace lum::scheduling::testing
