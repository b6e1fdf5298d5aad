#include "http/throttling/internal/retry_after_parsing.h"

#include <cstddef>
#include <exception>
#include <string>

#include "foundation/logging/log.h"

namespace lum::http::internals {

fundamentals::Optional<std::chrono::seconds> parseRetryAfter(std::string_view value) {
  if (value.empty()) {
    service_library::logError("Failed to parse Retry-After value because it's empty.");
    return {};
  }
  const std::string text(value);
  std::size_t parsedLength = 0;
  long long seconds = 0;
  try {
    seconds = std::stoll(text, &parsedLength, 10);
  } catch (const std::exception& error) {
    service_library::logError("Failed to convert Retry-After value '{}' to integer: {}", text, error.what());
    return {};
  }
  if (parsedLength != text.size()) {
    service_library::logError(
        "Failed to parse Retry-After value '{}', because it contains more than just the expected integer.",
        text);
    return {};
  }
  return std::chrono::seconds(seconds);
}

}  // namespace lum::http::internals
