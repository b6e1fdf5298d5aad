#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/fundamentals/abort_signal.h"
#include "foundation/logging/channel_registry.h"
#include "tests/support/log_capture.h"

namespace lum::scheduling::testing {

// Holds operation bodies until the test opens it or their operation is aborted.
class Gate {
 public:
  void open();
  // True when opened; false when `signal` was aborted first. Gives up after a few seconds so that a
  // failing test ends instead of hanging in an executor that waits for its bodies.
  bool waitUntilOpen(const fundamentals::AbortSignal& signal) const;
  // Blocks until open; false when it was not opened within a few seconds.
  bool waitUntilOpen() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool open_ = false;
};

// Registers the "OperationExecutor" channel while it lives, so the executor's lines are written.
class OperationExecutorChannel {
 public:
  OperationExecutorChannel();
  ~OperationExecutorChannel();
  OperationExecutorChannel(const OperationExecutorChannel&) = delete;
  OperationExecutorChannel& operator=(const OperationExecutorChannel&) = delete;

 private:
  std::vector<service_library::RegisteredChannel> saved_;
};

// The texts of the lines written to the "OperationExecutor" channel, without their "[TID ..][..]: " prefix.
std::vector<std::string> executorMessages(const lum::testing::LogCapture& capture);

}  // namespace lum::scheduling::testing
