#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lum::fundamentals {

// `text` cut to at most `limit` bytes at a UTF-8 character boundary, with "..." when cut, so that a long
// input shown in a log line or an error text stays valid UTF-8.
std::string boundedForLog(std::string_view text, std::size_t limit);

}  // namespace lum::fundamentals
