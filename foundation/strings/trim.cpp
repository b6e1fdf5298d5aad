#include "foundation/strings/trim.h"

namespace lum::fundamentals {

std::string trim(std::string_view text) {
  // The C locale's white space, spelt out so that the process locale cannot widen it.
  constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kWhiteSpace);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace lum::fundamentals
