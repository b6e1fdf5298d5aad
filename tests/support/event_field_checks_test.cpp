/*
 * Checks both functions against tables of accepted and refused texts; a failure prints the text
 * concerned.
 */
#include "tests/support/event_field_checks.h"

#include <QUuid>
#include <gtest/gtest.h>

#include <string>

namespace lum::testing {
namespace {

// Among the refused, "+02:00" is a valid time but not in UTC, the text without Z is read as local
// time, and month 13 gives no valid time.
TEST(EventFieldChecksTest, UtcToTheSecondIsTheIsoFormWithZAndNothingElse) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {
      {"2025-06-25T21:08:18Z", true},
      {"2025-06-25T21:08:18.123Z", false},
      {"2025-06-25T21:08:18+02:00", false},
      {"2025-06-25T21:08:18", false},
      {"2025-06-25 21:08:18Z", false},
      {"2025-13-25T21:08:18Z", false},
      {"", false},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(isUtcToTheSecond(testCase.text), testCase.accepted) << testCase.text;
  }
}

TEST(EventFieldChecksTest, AFreshUuidIsRandomInLowerCaseWithoutBraces) {
  const std::string made = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  EXPECT_TRUE(isFreshUuid(made)) << made;
  // The third group starts with the version digit: 4 here, for a random UUID. The refused "1d2c"
  // differs only in that digit, while the upper-case and braced texts hold this same UUID in
  // another spelling.
  EXPECT_TRUE(isFreshUuid("6c0f3a44-1b7e-4d2c-9a51-0e8f7d6c5b4a"));
  for (const char* text : {"6C0F3A44-1B7E-4D2C-9A51-0E8F7D6C5B4A", "{6c0f3a44-1b7e-4d2c-9a51-0e8f7d6c5b4a}",
                           "6c0f3a44-1b7e-1d2c-9a51-0e8f7d6c5b4a", "6c0f3a441b7e4d2c9a510e8f7d6c5b4a", "my-pc",
                           ""}) {
    EXPECT_FALSE(isFreshUuid(text)) << text;
  }
}

}  // namespace
}  // namespace lum::testing
