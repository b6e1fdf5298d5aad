#pragma once

#include <Poco/UUID.h>

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <stdexcept>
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
// thread that polls: onSuccess with the result, onFailure with what the body or onSuccess threw, or with
// why the body could not be launched. A thrown value that is not a std::exception reaches onFailure as
// a std::runtime_error, so nothing but onFailure's own exceptions leaves poll().
template <typename T>
class Operation final : public BasicOperation {
 public:
  Operation(Poco::UUID id, std::string description, OperationBody<T> body, SuccessCallback<T> onSuccess,
            FailureCallback onFailure)
      : BasicOperation(std::move(id), std::move(description)),
        body_(std::move(body)),
        onSuccess_(std::move(onSuccess)),
        onFailure_(std::move(onFailure)) {}

  // The task gets its own copy of the body, so the body stays callable for a later start. A launch that
  // fails (no thread to be had, or a body that cannot be copied) is kept as the outcome that the next
  // poll reports, so the owner hears of it like of any other failure.
  void start() override {
    startFailure_ = nullptr;
    try {
      future_ = std::async(std::launch::async, body_, std::cref(signal()));
    } catch (...) {
      future_ = {};
      startFailure_ = std::current_exception();
    }
  }

  void poll(const std::chrono::milliseconds& wait) override {
    if (isFinished()) return;
    if (!startFailure_) {
      if (!future_.valid()) return;
      if (future_.wait_for(wait) != std::future_status::ready) return;
    }
    markFinished();
    if (signal().isAborted()) return;
    try {
      if (startFailure_) std::rethrow_exception(startFailure_);
      onSuccess_(future_.get());
    } catch (const std::exception& error) {
      onFailure_(error);
    } catch (...) {
      onFailure_(std::runtime_error("an exception of an unknown type"));
    }
  }

 private:
  // A future of an asynchronous launch waits for its task when it is destroyed, and it goes before the
  // base class's signal, so the body never outlives the signal it was given.
  std::future<T> future_;
  // Why the last start launched nothing; then future_ is empty.
  std::exception_ptr startFailure_;
  OperationBody<T> body_;
  SuccessCallback<T> onSuccess_;
  FailureCallback onFailure_;
};

}  // namespace lum::scheduling
