/*
 * Builds the text of a log line from a prefix with thread and name and the formatted message, and
 * separately a suffix that describes an exception.
 */
#include "foundation/logging/log_message.h"

#include "foundation/logging/thread_id.h"

namespace lum::service_library {

std::string makeLogPrefix(std::string_view name) {
  return fmt::format("[TID {}][{}]: ", currentThreadId(), name);
}

std::string formatExceptionSuffix(const Poco::Exception& exception) {
  return fmt::format(" Exception: {} ({}), code={}", exception.what(), exception.message(), exception.code());
}

std::string vformatLogMessage(std::string_view name, fmt::string_view format, fmt::format_args args) {
  auto text = makeLogPrefix(name);
  // Appends to the prefix in place; a format error leaves by exception, so no partial text is
  // returned.
  fmt::vformat_to(std::back_inserter(text), format, args);
  return text;
}

}  // namespace lum::service_library
