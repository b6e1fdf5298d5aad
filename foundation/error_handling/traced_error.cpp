/*
 * Records the message, the cause's text and types and the raw stack addresses at construction, and
 * leaves turning addresses into names until a text is requested. what() builds its text under one
 * mutex shared by all errors and calls stackTrace() while holding it; once the text is published,
 * later calls read it without locking.
 */
#include "foundation/error_handling/traced_error.h"

#include <mutex>
#include <typeinfo>
#include <utility>

#include "foundation/error_handling/root_exception.h"

namespace lum::error_handling {
namespace {

// Recursive so that a crash handler which formats another error on a thread that is already inside
// what() cannot deadlock.
std::recursive_mutex& whatMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

std::vector<std::type_index> causeTypesOf(const std::exception& cause) {
  std::vector<std::type_index> types{std::type_index(typeid(cause))};
  if (const auto* traced = dynamic_cast<const TracedError*>(&cause)) {
    types.insert(types.end(), traced->causeTypes().begin(), traced->causeTypes().end());
  }
  return types;
}

}  // namespace

TracedError::TracedError(std::string message) : message_(std::move(message)) {
  frameCount_ = captureStackTrace(frames_.data(), kMaxStackFrames, framesToSkip_);
}

TracedError::TracedError(std::string message, const std::exception& cause)
    : message_(std::move(message)), rootExceptionText_(describeRootException(cause)),
      causeTypes_(causeTypesOf(cause)) {
  frameCount_ = captureStackTrace(frames_.data(), kMaxStackFrames, framesToSkip_);
}

// The cached texts and whatBuilt_ keep their defaults, since reading them from the other object
// would need the mutexes that guard them.
TracedError::TracedError(const TracedError& other)
    : std::exception(other), message_(other.message_), rootExceptionText_(other.rootExceptionText_),
      causeTypes_(other.causeTypes_), frames_(other.frames_), frameCount_(other.frameCount_),
      framesToSkip_(other.framesToSkip_) {}

TracedError::~TracedError() = default;

std::string TracedError::stackTrace() const {
  return internals::cachedStackTrace(stackTraceText_, frames_.data(), frameCount_);
}

const char* TracedError::what() const noexcept {
  try {
    // Pairs with the release store below: a thread that sees true also sees the finished
    // whatText_.
    if (!whatBuilt_.load(std::memory_order_acquire)) {
      std::lock_guard lock(whatMutex());
      if (!whatBuilt_.load(std::memory_order_relaxed)) {
        std::string text = "Error Message: " + message_;
        if (!rootExceptionText_.empty()) text += "\nRoot Exception: " + rootExceptionText_;
        text += "\n\t\tStack Trace\n";
        text += stackTrace();
        text += "\t\t-----\n";
        // Re-entry on this thread may have built the text meanwhile; a handed-out pointer must stay valid.
        if (!whatBuilt_.load(std::memory_order_relaxed)) {
          whatText_ = std::move(text);
          whatBuilt_.store(true, std::memory_order_release);
        }
      }
    }
    return whatText_.c_str();
  } catch (...) {
    // message_ does not change after construction, so the pointer stays valid, and whatBuilt_ is
    // still false, so the next call tries again.
    return message_.c_str();
  }
}

}  // namespace lum::error_handling
