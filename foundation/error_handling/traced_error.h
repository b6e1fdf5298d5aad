#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <typeindex>
#include <vector>

#include "foundation/error_handling/stack_trace.h"

namespace lum::error_handling {

// Base of every error the program raises. Records the call stack of the throwing thread when it is
// constructed (addresses only; symbolised on first request) and, optionally, the text and types of the
// exception that caused it.
class TracedError : public std::exception {
 public:
  explicit TracedError(std::string message);
  TracedError(std::string message, const std::exception& cause);
  // Copies the recorded data; the copy symbolises and builds its own texts on demand.
  TracedError(const TracedError& other);
  TracedError& operator=(const TracedError&) = delete;
  ~TracedError() override;

  // "Error Message: ...", the root exception when there is one, then the stack trace. Built on the first
  // call and kept, so the pointer lives as long as the object. Falls back to the bare message when the
  // text cannot be built.
  const char* what() const noexcept override;

  const std::string& message() const noexcept { return message_; }
  const std::string& rootExceptionText() const noexcept { return rootExceptionText_; }
  // The dynamic type of the cause, followed by the cause's own cause types when it was a TracedError.
  const std::vector<std::type_index>& causeTypes() const noexcept { return causeTypes_; }
  // The symbolised stack trace; empty when symbolisation failed (it is then retried on the next call).
  std::string stackTrace() const;

 private:
  std::string message_;
  std::string rootExceptionText_;
  std::vector<std::type_index> causeTypes_;
  mutable std::string stackTraceText_;  // guarded by the stack-trace mutex
  StackFrames frames_{};
  std::uint16_t frameCount_ = kMaxStackFrames;
  std::uint16_t framesToSkip_ = kFramesToSkip;
  mutable std::string whatText_;  // guarded by the what() mutex; never changed once whatBuilt_ is set
  mutable std::atomic<bool> whatBuilt_{false};
};

}  // namespace lum::error_handling
