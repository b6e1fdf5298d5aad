#pragma once

#include <string>
#include <string_view>

namespace lum::error_handling {

// Appends "\nSpecific Reason: <reason>" to an error message; an empty reason adds nothing.
inline std::string withSpecificReason(std::string message, std::string_view reason) {
  if (!reason.empty()) message.append("\nSpecific Reason: ").append(reason);
  return message;
}

}  // namespace lum::error_handling
