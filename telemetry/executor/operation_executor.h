#pragma once

#include <Poco/UUID.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "foundation/fundamentals/optional.h"
#include "telemetry/executor/basic_operation.h"
#include "telemetry/executor/operation.h"

namespace lum::scheduling {

// Runs operations as asynchronous tasks, at most `maxRunning` at a time, and queues the rest in arrival
// order. It has no thread of its own: the owner calls processOperations() from time to time, and the
// operations' callbacks run inside that call, on the owner's thread; an operation whose task cannot be
// launched is reported to its onFailure by the next call and removed. Destruction aborts what still runs
// with ClientShutdown, gives each running operation a last chance to finish and discards the rest
// without callbacks.
class OperationExecutor {
 public:
  using BasicOperation = scheduling::BasicOperation;
  template <typename T>
  using Operation = scheduling::Operation<T>;

  OperationExecutor(std::uint8_t maxRunning, std::string name);
  OperationExecutor(const OperationExecutor&) = delete;
  OperationExecutor& operator=(const OperationExecutor&) = delete;
  ~OperationExecutor();

  // Accepts an operation and returns its identifier, or the null UUID when it was dropped because the
  // executor is shutting down. An operation never overtakes an earlier one: while anything is pending,
  // it queues even if a running slot is free. No callback runs in here. T is named by the caller:
  // execute<void*>(...).
  template <typename T>
  Poco::UUID execute(std::string description, OperationBody<T> body, SuccessCallback<T> onSuccess,
                     FailureCallback onFailure) {
    if (shuttingDown_.load()) {
      logDropped(description);
      return Poco::UUID::null();
    }
    return accept(std::make_unique<Operation<T>>(newOperationId(), std::move(description), std::move(body),
                                                 std::move(onSuccess), std::move(onFailure)));
  }

  // Polls each running operation for at most `wait` (5 ms when empty), runs the callbacks of those that
  // finished, removes them and starts postponed ones. Returns at once when another thread holds the
  // executor, so a caller never blocks behind a shutdown, and when called from a callback of this pass.
  // The callbacks run with the executor held: they may call execute() and isIdle(), but not shutdown().
  void processOperations(fundamentals::Optional<std::chrono::milliseconds> wait = {});

  // True when nothing runs and nothing waits; blocks while another thread holds the executor.
  bool isIdle() const;

  // Aborts, polls and discards everything; from then on every operation is dropped.
  void shutdown();

 private:
  static Poco::UUID newOperationId();
  void logDropped(const std::string& description) const;
  Poco::UUID accept(std::unique_ptr<BasicOperation> operation);
  void startPostponedOperations();

  const std::uint8_t maxRunning_;
  const std::string name_;
  std::map<Poco::UUID, std::unique_ptr<BasicOperation>> running_;
  std::deque<std::unique_ptr<BasicOperation>> pending_;
  // Recursive so that a callback, which runs with it held, may call execute() or isIdle().
  mutable std::recursive_mutex mutex_;
  // Set while a pass runs, under mutex_.
  bool processing_ = false;
  std::atomic<bool> shuttingDown_{false};
};

}  // namespace lum::scheduling
