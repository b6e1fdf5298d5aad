#pragma once

#include <Poco/UUID.h>

#include <atomic>
#include <chrono>
#include <string>

#include "foundation/fundamentals/abort_signal.h"

namespace lum::scheduling {

// A named unit of work that an OperationExecutor runs as an asynchronous task. The executor starts it,
// polls it until its result is ready and aborts it when it shuts down; what the result means is up to
// the derived operation.
class BasicOperation {
 public:
  BasicOperation(const BasicOperation&) = delete;
  BasicOperation& operator=(const BasicOperation&) = delete;
  virtual ~BasicOperation() = default;

  // Launches the body; a second start replaces the first launch.
  virtual void start() = 0;
  // Waits at most `wait` for the body's result; once it is ready, marks the operation finished and,
  // unless it was aborted, hands the outcome to the callbacks on the calling thread.
  virtual void poll(const std::chrono::milliseconds& wait) = 0;

  // Asks the body to stop; an aborted operation's outcome is discarded.
  void abort(const fundamentals::AbortReason& reason);

  const Poco::UUID& id() const noexcept { return id_; }
  const std::string& description() const noexcept { return description_; }
  bool isFinished() const noexcept { return finished_.load(); }

 protected:
  BasicOperation(Poco::UUID id, std::string description);

  // The body reads it from its task thread while abort() may set it from another.
  const fundamentals::AbortSignal& signal() const noexcept { return signal_; }
  void markFinished() noexcept { finished_.store(true); }

 private:
  Poco::UUID id_;
  std::string description_;
  fundamentals::AbortSignal signal_;
  std::atomic<bool> finished_{false};
};

}  // namespace lum::scheduling
