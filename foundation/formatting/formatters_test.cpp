#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "foundation/formatting/enum_formatter.h"
#include "foundation/formatting/qt_formatters.h"
#include "foundation/fundamentals/epoch_time_point_formatter.h"
#include "foundation/fundamentals/optional_formatter.h"
#include "foundation/fundamentals/supported_platform.h"
#include "foundation/fundamentals/version.h"
#include "foundation/processes/pid.h"

namespace lum::fundamentals {
namespace {

// The values differ from the positions 0 and 1, so printing an index instead of the number would
// be noticed.
enum class Colour : std::int32_t { Red = 1, Green = 3 };
// This overload is what makes EnumFormatter treat Colour as an enumeration with names.
std::string_view toString(Colour colour) {
  return colour == Colour::Red ? "Red" : "Green";
}

// Like the environment type: no names, and one byte wide, which must still print as a number.
enum class Unnamed : std::uint8_t { Production = 3 };

}  // namespace
}  // namespace lum::fundamentals

// A specialisation of fmt::formatter must stand in a namespace that encloses fmt, so the test
// namespaces are closed here and reopened below.
template <>
struct fmt::formatter<lum::fundamentals::Colour>
    : lum::fundamentals::EnumFormatter<lum::fundamentals::Colour> {};
template <>
struct fmt::formatter<lum::fundamentals::Unnamed>
    : lum::fundamentals::EnumFormatter<lum::fundamentals::Unnamed> {};

namespace lum::fundamentals {
namespace {

using chrono_algorithms::EpochTimePoint;

// Formats one argument with a format string known only at run time, as the tables need; the error text
// when fmt rejects it.
template <typename T>
std::string formatted(const std::string& format, const T& value) {
  // fmt::runtime puts off checking the format until this call, so a bad one throws here instead of
  // failing to compile.
  try {
    return fmt::format(fmt::runtime(format), value);
  } catch (const fmt::format_error& error) {
    return std::string("error: ") + error.what();
  }
}

struct Case {
  const char* format;
  const char* expected;
};

// The wording of these two errors belongs to fmt, so a library release that rewords them breaks
// the tables below.
constexpr const char* kUnknownSpecifier = "error: unknown format specifier";
constexpr const char* kInvalidType = "error: invalid type specifier";

TEST(FormattersTest, Version) {
  const Version version{4, 2, 0, 4};
  const Case cases[] = {
      {"{}", "4.2.0.4"},           {"{:f}", "4.2.0.4"},          {"{:s}", "4.2.0"},
      {"{:x}", kUnknownSpecifier}, {"{:sf}", kUnknownSpecifier},
  };
  for (const Case& c : cases) EXPECT_EQ(formatted(c.format, version), c.expected) << c.format;
  // Both forms appear in one call to show that the short form drops just the fourth number.
  EXPECT_EQ(fmt::format("{:s}/{}", Version{65535, 0, 1, 65535}, Version{65535, 0, 1, 65535}),
            "65535.0.1/65535.0.1.65535");
}

TEST(FormattersTest, EnumerationsWithAndWithoutNames) {
  // "{:d}" and "{:rn}" end in fmt's own error because EnumFormatter leaves a letter unread, while
  // "{:q}" reaches the exception that EnumFormatter throws itself.
  const Case named[] = {
      {"{}", "Green"},
      {"{:n}", "Green"},
      {"{:r}", "3"},
      {"{:f}", "Green (3)"},
      {"{:d}", kUnknownSpecifier},
      {"{:q}", "error: Unknown enum format specifier"},
      {"{:rn}", kUnknownSpecifier},
  };
  for (const Case& c : named) EXPECT_EQ(formatted(c.format, Colour::Green), c.expected) << c.format;

  // The value is widened before printing, so the one-byte enumeration gives the digit 3 and not
  // the character with code 3.
  const Case unnamed[] = {
      {"{}", "3"},
      {"{:r}", "3"},
      {"{:n}", kUnknownSpecifier},
      {"{:f}", kUnknownSpecifier},
      {"{:d}", kUnknownSpecifier},
      {"{:q}", "error: Unknown enum format specifier"},
  };
  for (const Case& c : unnamed) EXPECT_EQ(formatted(c.format, Unnamed::Production), c.expected) << c.format;
  EXPECT_EQ(fmt::format("{:f}", Colour::Red), "Red (1)");  // checked at compile time as well
}

// The Optional format language: each format string against an empty and a present value; an
// "error: " text is the fmt::format_error that both raise.
TEST(FormattersTest, OptionalSpecificationLanguage) {
  struct OptionalCase {
    const char* format;
    const char* whenEmpty;
    const char* whenPresent;
  };
  constexpr const char* kNoClosingDelimiter = "error: No closing delimiter when formatting Optional<T>";
  // The capital letter and full stop set this message apart from fmt's similar one, which "{:vx}"
  // produces.
  constexpr const char* kUnknownOptionalSpecifier = "error: Unknown format specifier.";
  // Text between backticks stands for an empty value; what follows is the layout for a present
  // one, with an inner field for the value. With "{:`-`[{:03}] items}" the value 7 becomes "[007]
  // items", and an empty one becomes "-".
  const OptionalCase cases[] = {
      {"{}", "<NULL>", "7"},
      {"{:v}", "false", "true"},
      {"{:`n/a`}", "n/a", "7"},
      {"{:``}", "", "7"},
      {"{:`-`[{}]}", "-", "[7]"},
      {"{:`-`[{:03}] items}", "-", "[007] items"},
      {"{:`none`<{:x}>}", "none", "<7>"},
      {"{:`-`pre}", "-", "7"},
      {"{:`unclosed}", kNoClosingDelimiter, kNoClosingDelimiter},
      {"{:`unclosed", kNoClosingDelimiter, kNoClosingDelimiter},
      {"{:x}", kUnknownOptionalSpecifier, kUnknownOptionalSpecifier},
      {"{:vx}", kUnknownSpecifier, kUnknownSpecifier},
      // T's own format is read only for a present value.
      {"{:`-`[{:q}]}", "-", kInvalidType},
      {"{:`-`[{:3q}]}", "-", kInvalidType},
  };
  const Optional<int> empty;
  const Optional<int> seven(7);
  // Errors in the outer format hit both values, but an error in the inner field hits only the
  // present one.
  for (const auto& c : cases) {
    EXPECT_EQ(formatted(c.format, empty), c.whenEmpty) << c.format;
    EXPECT_EQ(formatted(c.format, seven), c.whenPresent) << c.format;
  }
}

TEST(FormattersTest, OptionalNestsTheValuesOwnFormatter) {
  // The inner "{:s}" is handed to Version's formatter, which drops the 4, and the "v" before it is
  // copied as it stands.
  EXPECT_EQ(formatted("{:`?`v{:s}}", Optional<Version>(Version{1, 2, 3, 4})), "v1.2.3");
  EXPECT_EQ(formatted("{:`?`{:r}}", Optional<Colour>(Colour::Green)), "3");
  EXPECT_EQ(formatted("{:`?`'{:>4}'}", Optional<QString>(QString("ab"))), "'  ab'");
  // What T's parser leaves unread is rejected as fmt rejects it in a plain field.
  EXPECT_EQ(formatted("{:`?`{:sx}}", Optional<Version>(Version{1, 2, 3, 4})), kUnknownSpecifier);
  // The same faulty inner format passes here because an empty value never reaches Version's
  // parser.
  EXPECT_EQ(formatted("{:`?`{:sx}}", Optional<Version>()), "?");
  // Format strings checked at compile time take the same language.
  EXPECT_EQ(fmt::format("{:`n/a`} {:`-`[{}]}", Optional<int>(), Optional<int>(5)), "n/a [5]");
}

TEST(FormattersTest, TextTypesUseTheStringSpecification) {
  const Case byteArray[] = {{"{:>5}", "  abc"}, {"{:.2}", "ab"}, {"{:s}", "abc"}, {"{:d}", kInvalidType}};
  for (const Case& c : byteArray) EXPECT_EQ(formatted(c.format, QByteArray("abc")), c.expected) << c.format;

  // Width and precision count characters, not bytes. The word has five characters in seven UTF-8
  // bytes, so centring it in nine adds two stars on each side.
  const Case qString[] = {{"{}", "Grüße"}, {"{:*^9}", "**Grüße**"}, {"{:.3}", "Grü"}, {"{:x}", kInvalidType}};
  for (const Case& c : qString)
    EXPECT_EQ(formatted(c.format, QString::fromUtf8("Grüße")), c.expected) << c.format;

  const Case platform[] = {{"{}", "epic"}, {"{:-<8}", "epic----"}, {"{:x}", kInvalidType}};
  for (const Case& c : platform)
    EXPECT_EQ(formatted(c.format, SupportedPlatform("epic")), c.expected) << c.format;

  // A QByteArray's bytes are written as they are, embedded zero included.
  EXPECT_EQ(formatted("{}", QByteArray("a\0b", 3)), std::string("a\0b", 3));
}

TEST(FormattersTest, ProcessIdentifierIsAnUnsignedInteger) {
  const process_launching::Pid pid = 1234;
  // 1234 is 4 * 256 + 13 * 16 + 2, hence 4d2. In "{:#08X}" the width 8 includes the "0X" prefix,
  // which leaves six digits.
  const Case cases[] = {{"{:x}", "4d2"}, {"{:#08X}", "0X0004D2"}, {"{}", "1234"}, {"{:s}", kInvalidType}};
  for (const Case& c : cases) EXPECT_EQ(formatted(c.format, pid), c.expected) << c.format;
  // The largest 32-bit unsigned value would come out as -1 if it were treated as signed.
  EXPECT_EQ(formatted("{}", process_launching::Pid{4294967295u}), "4294967295");
}

// Runs its tests in UTC and restores the previous zone afterwards. TZ belongs to the whole
// process, so a leftover value would affect later tests.
class EpochTimePointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    // An empty Optional records that TZ was not set, which differs from set to an empty text. The
    // value is copied now because the setenv below may invalidate the pointer from getenv.
    savedZone_ = zone == nullptr ? Optional<std::string>() : Optional<std::string>(std::string(zone));
    setenv("TZ", "UTC", 1);
    // Makes the C library read TZ again; it is repeated after later changes for the same reason.
    tzset();
  }
  void TearDown() override {
    if (savedZone_.hasValue()) {
      setenv("TZ", savedZone_.value().c_str(), 1);
    } else {
      // Setting an empty text instead would leave a variable behind that was not there before.
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  Optional<std::string> savedZone_;
};

TEST_F(EpochTimePointTest, WrittenInLocalTime) {
  const EpochTimePoint point{std::chrono::sys_seconds{std::chrono::seconds{1750885698}}};
  const Case cases[] = {
      {"{}", "2025-06-25 21:08:18"},
      {"{:%Y}", "2025"},
      {"{::%H:%M}", "21:08"},
      {"{:%d.%m.%Y %T}", "25.06.2025 21:08:18"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatted(c.format, point), c.expected) << c.format;

  // The inner field carries a chrono format through the Optional layout to the time point's own
  // parser.
  EXPECT_EQ(formatted("{:`-`[{:%F}]}", Optional<EpochTimePoint>(point)), "[2025-06-25]");
  EXPECT_EQ(formatted("{:`-`[{:%F}]}", Optional<EpochTimePoint>()), "-");

  // POSIX zone texts count hours west of UTC, so the minus sign means east and 21:08 becomes
  // 23:08. TearDown undoes this change too.
  setenv("TZ", "UTC-2", 1);  // two hours east of UTC
  tzset();
  EXPECT_EQ(formatted("{}", point), "2025-06-25 23:08:18");
}

}  // namespace
}  // namespace lum::fundamentals
