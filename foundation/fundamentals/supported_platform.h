#pragma once

#include <string>

#include "foundation/formatting/single_text_formatter.h"

namespace lum::fundamentals {

// The name of the distribution platform a game was installed from; never empty.
class SupportedPlatform {
 public:
  static constexpr const char* kUnknown = "unknown";
  static constexpr const char* kGeneric = "generic";
  static constexpr const char* kTest = "test";
  static constexpr const char* kVendry = "vendry";
  static constexpr const char* kXboxOne = "xboxone";
  static constexpr const char* kEpic = "epic";
  static constexpr const char* kSteam = "steam";

  SupportedPlatform();
  // Throws TracedError "Supported platform value cannot be empty" for an empty text.
  explicit SupportedPlatform(std::string value);

  const std::string& value() const noexcept { return value_; }
  friend bool operator==(const SupportedPlatform&, const SupportedPlatform&) = default;

 private:
  std::string value_;
};

}  // namespace lum::fundamentals

template <>
struct fmt::formatter<lum::fundamentals::SupportedPlatform>
    : lum::fundamentals::SingleTextFormatter<lum::fundamentals::SupportedPlatform> {};
