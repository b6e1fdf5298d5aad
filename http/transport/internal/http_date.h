#pragma once

#include <ctime>
#include <string>

namespace lum::http::internals {

// The date a failed clock read gives instead of the current one.
inline constexpr const char* kFallbackHttpDate = "Thu, 01 Jan 1970 00:00:00 GMT";

// The current time in the fixed-length HTTP date form, e.g. "Sun, 06 Nov 1994 08:49:37 GMT", with English
// names whatever the user's locale. When the time cannot be read or converted, logs why and gives
// kFallbackHttpDate, so a request still goes out.
std::string currentHttpDate();

// The two C library steps of currentHttpDate, replaceable so that their failures can be reached.
struct CalendarSource {
  // Whole seconds since 1970, or -1 with errno set.
  std::time_t (*readTime)(std::time_t*);
  // 0, or the conversion's error code.
  int (*toUtc)(const std::time_t&, std::tm&);
};

std::string currentHttpDate(const CalendarSource& source);

}  // namespace lum::http::internals
