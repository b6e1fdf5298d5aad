#pragma once

#include <Poco/UUID.h>

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <string>
#include <utility>

#include "foundation/fundamentals/abort_signal.h"
#include "telemetry/executor/basic_operation.h"

namespace lum::scheduling {

template <typename T>
using OperationBody = std::function<T(const fundamentals::AbortSignal&)>;
template <typename T>
using SuccessCallback = std::function<void(T&&)>;
using FailureCallback = std::function<void(const std::exception&)>;

// An operation whose body produces a T on a task thread. The callbacks run only inside poll(), on the
// thread that polls: onSuccess with the result, onFailure with what the body or onSuccess threw.
template <typename T>
class Operation final : public BasicOperation {
 public:
  Operation(Poco::UUID id, std::string description, OperationBody<T> body, SuccessCallback<T> onSuccess,
            FailureCallback onFailure)
      : BasicOperation(std::move(id), std::move(description)),
        body_(std::move(body)),
        onSuccess_(std::move(onSuccess)),
        onFailure_(std::move(onFailure)) {}

  // The task gets its own copy of the body, so the body stays callable for a later start.
  void start() override { future_ = std::async(std::launch::async, body_, std::cref(signal())); }

  void poll(const std::chrono::milliseconds& wait) override {
    if (!future_.valid() || isFinished()) return;
    if (future_.wait_for(wait) != std::future_status::ready) return;
    markFinished();
    if (signal().isAborted()) return;
    // Exceptions that do not derive from std::exception are the caller's to see.
    try {
      onSuccess_(future_.get());
    } catch (const std::exception& error) {
      onFailure_(error);
    }
  }

 private:
  // A future of an asynchronous launch waits for its task when it is destroyed, and it goes before the
  // base class's signal, so the body never outlives the signal it was given.
  std::future<T> future_;
  OperationBody<T> body_;
  SuccessCallback<T> onSuccess_;
  FailureCallback onFailure_;
};

}  // namespace lum::scheduling
