#include "http/transport/internal/http_date.h"

#include <cerrno>
#include <iomanip>
#include <locale>
#include <sstream>

#include "foundation/logging/log.h"
#include "http/transport/internal/utc_time.h"

namespace lum::http::internals {

std::string currentHttpDate() { return currentHttpDate({std::time, toUtcTime}); }

std::string currentHttpDate(const CalendarSource& source) {
  errno = 0;
  const std::time_t now = source.readTime(nullptr);
  if (now == static_cast<std::time_t>(-1)) {
    service_library::logError("Failed to get the current time, error number {}.", errno);
    return kFallbackHttpDate;
  }
  std::tm utc{};
  const int result = source.toUtc(now, utc);
  if (result != 0) {
    service_library::logError("Failed to convert the current time, result {} -- error number {}.", result,
                              errno);
    return kFallbackHttpDate;
  }
  // The classic locale gives the English day and month names HTTP dates need, whatever the process
  // locale Qt has set from the environment.
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << std::put_time(&utc, "%a, %d %b %Y %X GMT");
  std::string formatted = text.str();
  if (!text || formatted.empty()) {
    service_library::logError("Failed to store the converted time.");
    return kFallbackHttpDate;
  }
  return formatted;
}

}  // namespace lum::http::internals
