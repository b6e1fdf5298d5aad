#include "foundation/strings/mask_for_log.h"

namespace lum::fundamentals {

std::string maskForLog(std::string text) {
  const std::size_t length = text.size();
  if (length < 4) return "...";
  std::size_t kept = 64;
  for (std::size_t candidate : {2, 4, 8, 16, 32}) {
    if (length < 4 * candidate) {
      kept = candidate;
      break;
    }
  }
  const std::size_t keptAtEachEnd = kept / 2;
  text.replace(keptAtEachEnd, length - 2 * keptAtEachEnd, "...");
  return text;
}

}  // namespace lum::fundamentals
