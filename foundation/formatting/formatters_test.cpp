#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>

#include "foundation/formatting/enum_formatter.h"
#include "foundation/formatting/epoch_time_point_formatter.h"
#include "foundation/formatting/optional_formatter.h"
#include "foundation/formatting/qt_formatters.h"
#include "foundation/fundamentals/supported_platform.h"
#include "foundation/fundamentals/version.h"

namespace lum::fundamentals {
namespace {

enum class Colour : std::int32_t { Red = 1, Green = 3 };
std::string_view toString(Colour colour) { return colour == Colour::Red ? "Red" : "Green"; }

enum class Unnamed : std::uint8_t { Production = 3 };

}  // namespace
}  // namespace lum::fundamentals

template <>
struct fmt::formatter<lum::fundamentals::Colour> : lum::fundamentals::EnumFormatter<lum::fundamentals::Colour> {};
template <>
struct fmt::formatter<lum::fundamentals::Unnamed> : lum::fundamentals::EnumFormatter<lum::fundamentals::Unnamed> {
};

namespace lum::fundamentals {
namespace {

// Formats one argument with a format string known only at run time, as the front-end's callers may.
template <typename T>
std::string formatted(const std::string& format, const T& value) {
  return fmt::format(fmt::runtime(format), value);
}

template <typename T>
std::string formatError(const std::string& format, const T& value) {
  try {
    static_cast<void>(fmt::format(fmt::runtime(format), value));
  } catch (const fmt::format_error& error) {
    return error.what();
  }
  return "<no error>";
}

struct Case {
  const char* format;
  std::string expected;
};

TEST(FormattersTest, Version) {
  const Version version{4, 2, 0, 4};
  for (const Case& c : {Case{"{}", "4.2.0.4"}, Case{"{:f}", "4.2.0.4"}, Case{"{:s}", "4.2.0"}}) {
    EXPECT_EQ(formatted(c.format, version), c.expected) << c.format;
  }
  EXPECT_NE(formatError("{:x}", version), "<no error>");
}

TEST(FormattersTest, EnumerationsWithAndWithoutNames) {
  for (const Case& c : {Case{"{}", "Green"}, Case{"{:n}", "Green"}, Case{"{:r}", "3"}, Case{"{:f}", "Green (3)"}}) {
    EXPECT_EQ(formatted(c.format, Colour::Green), c.expected) << c.format;
  }
  EXPECT_EQ(formatError("{:q}", Colour::Red), "Unknown enum format specifier");
  EXPECT_NE(formatError("{:d}", Colour::Red), "<no error>");

  EXPECT_EQ(formatted("{}", Unnamed::Production), "3");
  EXPECT_EQ(formatted("{:r}", Unnamed::Production), "3");
  EXPECT_NE(formatError("{:n}", Unnamed::Production), "<no error>");
  EXPECT_NE(formatError("{:f}", Unnamed::Production), "<no error>");
}

TEST(FormattersTest, OptionalSpecificationLanguage) {
  const Optional<int> empty;
  const Optional<int> seven(7);
  const Optional<Version> version(Version{1, 2, 3, 4});
  struct OptionalCase {
    const char* format;
    std::string whenEmpty;
    std::string whenPresent;
  };
  const OptionalCase cases[] = {
      {"{}", "<NULL>", "7"},
      {"{:v}", "false", "true"},
      {"{:`n/a`}", "n/a", "7"},
      {"{:``}", "", "7"},
      {"{:`-`[{}]}", "-", "[7]"},
      {"{:`-`[{:03}] items}", "-", "[007] items"},
      {"{:`none`<{:x}>}", "none", "<7>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatted(c.format, empty), c.whenEmpty) << c.format;
    EXPECT_EQ(formatted(c.format, seven), c.whenPresent) << c.format;
  }
  EXPECT_EQ(formatted("{:`?`v{:s}}", version), "v1.2.3");
  EXPECT_EQ(fmt::format("{:`n/a`}", empty), "n/a");  // checked at compile time as well
}

TEST(FormattersTest, OptionalSpecificationErrors) {
  const Optional<int> value(1);
  const Case cases[] = {
      {"{:`unclosed}", "No closing delimiter when formatting Optional<T>"},
      {"{:`unclosed", "No closing delimiter when formatting Optional<T>"},
      {"{:x}", "Unknown format specifier."},
      {"{:q}", "Unknown format specifier."},
  };
  for (const Case& c : cases) EXPECT_EQ(formatError(c.format, value), c.expected) << c.format;
}

TEST(FormattersTest, TextTypes) {
  EXPECT_EQ(formatted("{:>5}", QByteArray("abc")), "  abc");
  EXPECT_EQ(formatted("{}", QString::fromUtf8("Grüße")), "Grüße");
  EXPECT_EQ(formatted("{:-<8}", SupportedPlatform("epic")), "epic----");
  EXPECT_EQ(formatted("{:.3}", QString("abcdef")), "abc");
  EXPECT_NE(formatError("{:d}", QString("x")), "<no error>");
  EXPECT_NE(formatError("{:x}", SupportedPlatform("steam")), "<no error>");
}

TEST(FormattersTest, EpochTimePointInLocalTime) {
  setenv("TZ", "UTC", 1);
  tzset();
  const chrono_algorithms::EpochTimePoint point{std::chrono::sys_seconds{std::chrono::seconds{1750885698}}};
  EXPECT_EQ(formatted("{}", point), "2025-06-25 21:08:18");
  EXPECT_EQ(formatted("{:%Y}", point), "2025");
  EXPECT_EQ(formatted("{:`-`[{:%F}]}", Optional<chrono_algorithms::EpochTimePoint>(point)), "[2025-06-25]");
  EXPECT_EQ(formatted("{:`-`[{:%F}]}", Optional<chrono_algorithms::EpochTimePoint>()), "-");
}

}  // namespace
}  // namespace lum::fundamentals
