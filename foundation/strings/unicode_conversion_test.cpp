#include "foundation/strings/unicode_conversion.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "foundation/strings/string_error.h"

namespace lum::fundamentals {
namespace {

using namespace std::string_literals;

TEST(UnicodeConversionTest, ValidTextRoundTripsAndMatchesQt) {
  const std::vector<std::string> texts = {
      ""s,
      "plain ASCII"s,
      "a\0b"s,                                  // embedded zero
      "\xC3\xA4\xC3\xB6\xC3\xBC"s,              // two-byte sequences
      "\xE2\x82\xAC \xEF\xBF\xBF"s,             // three bytes, up to U+FFFF
      "\xF0\x9F\x8E\xAE \xF4\x8F\xBF\xBF"s,     // four bytes, up to U+10FFFF (surrogate pairs)
      "C:\\Users\\J\xC3\xBCrgen\\AppData"s,
  };
  for (const std::string& text : texts) {
    const std::u16string wide = toWideString(text);
    EXPECT_EQ(wide, toQString(text).toStdU16String()) << text;
    EXPECT_EQ(toUtf8String(wide), text);
  }
  EXPECT_EQ(toWideString("\xF0\x9F\x8E\xAE"), (std::u16string{0xD83C, 0xDFAE}));
}

TEST(UnicodeConversionTest, InvalidUtf8IsRejected) {
  const std::string expected = fmt::format(
      "Failed performing an operation upon the string: "
      "Failed to convert the multi-byte string into a wide string, error {}.",
      EILSEQ);
  const std::vector<std::string> invalid = {
      "\xC3\x28",          // lead byte followed by a non-continuation
      "\x80",              // lone continuation byte
      "ok\xC3",            // truncated at the end
      "\xE2\x82",          // truncated three-byte sequence
      "\xC0\xAF",          // overlong "/"
      "\xE0\x80\xAF",      // overlong three-byte form
      "\xF0\x80\x80\xAF",  // overlong four-byte form
      "\xED\xA0\x80",      // encoded surrogate U+D800
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF5\x80\x80\x80",  // lead byte never valid
      "\xFF",
  };
  for (const std::string& text : invalid) {
    try {
      toWideString(text);
      ADD_FAILURE() << "accepted " << testing::PrintToString(text);
    } catch (const StringError& error) {
      EXPECT_EQ(error.message(), expected) << testing::PrintToString(text);
    }
  }
}

TEST(UnicodeConversionTest, UnpairedSurrogatesAreRejected) {
  const std::string expected = fmt::format(
      "Failed performing an operation upon the string: "
      "Failed to convert the wide string into a multi-byte string, error {}.",
      EILSEQ);
  const std::vector<std::u16string> invalid = {
      {0xD800},               // high surrogate at the end
      {u'a', 0xD83C, u'b'},   // high surrogate followed by a plain unit
      {0xDFAE},               // low surrogate alone
      {0xDFAE, 0xD83C},       // pair in the wrong order
      {0xD83C, 0xD83C, 0xDFAE},
  };
  for (const std::u16string& text : invalid) {
    EXPECT_THROW(
        {
          try {
            toUtf8String(text);
          } catch (const StringError& error) {
            EXPECT_EQ(error.message(), expected);
            throw;
          }
        },
        StringError);
  }
}

TEST(UnicodeConversionTest, ToQStringKeepsTheText) {
  EXPECT_EQ(toQString("J\xC3\xBCrgen"), QString::fromUtf8("J\xC3\xBCrgen"));
  EXPECT_EQ(toQString("a\0b"s).size(), 3);
}

}  // namespace
}  // namespace lum::fundamentals
