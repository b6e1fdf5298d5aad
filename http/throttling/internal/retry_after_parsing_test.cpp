#include "http/throttling/internal/retry_after_parsing.h"

#include <gtest/gtest.h>

#include <string>

#include "http/throttling/request_throttler_test_support.h"
#include "tests/support/log_capture.h"

namespace lum::http::internals {
namespace {

using throttler_testing::logged;
using throttler_testing::programLogger;

struct RetryAfterCase {
  const char* value;
  fundamentals::Optional<std::chrono::seconds> expected;
  const char* error;  // the error line, or nullptr when the value is accepted
};

const RetryAfterCase kRetryAfterCases[] = {
    {"120", std::chrono::seconds(120), nullptr},
    {"0", std::chrono::seconds(0), nullptr},
    {"-5", std::chrono::seconds(-5), nullptr},
    {"+7", std::chrono::seconds(7), nullptr},
    {"  30", std::chrono::seconds(30), nullptr},
    {"9223372036854775807", std::chrono::seconds(9223372036854775807LL), nullptr},
    {"", {}, "Failed to parse Retry-After value because it's empty."},
    {"120s",
     {},
     "Failed to parse Retry-After value '120s', because it contains more than just the expected integer."},
    {"120 ",
     {},
     "Failed to parse Retry-After value '120 ', because it contains more than just the expected integer."},
    {"1.5",
     {},
     "Failed to parse Retry-After value '1.5', because it contains more than just the expected integer."},
    {"Wed, 21 Oct 2015 07:28:00 GMT",
     {},
     "Failed to convert Retry-After value 'Wed, 21 Oct 2015 07:28:00 GMT' to integer: stoll"},
    {"soon", {}, "Failed to convert Retry-After value 'soon' to integer: stoll"},
    {"0x10",
     {},
     "Failed to parse Retry-After value '0x10', because it contains more than just the expected integer."},
    {"99999999999999999999",
     {},
     "Failed to convert Retry-After value '99999999999999999999' to integer: stoll"},
};

class ParseRetryAfterTest : public ::testing::TestWithParam<RetryAfterCase> {};

TEST_P(ParseRetryAfterTest, AcceptsOnlyAWholeDecimalInteger) {
  const RetryAfterCase& testCase = GetParam();
  testing::LogCapture capture;

  const auto parsed = parseRetryAfter(testCase.value);

  ASSERT_EQ(parsed.hasValue(), testCase.expected.hasValue());
  if (parsed) {
    EXPECT_EQ(parsed.value(), testCase.expected.value());
  }
  if (testCase.error != nullptr) {
    EXPECT_TRUE(logged(capture, programLogger(), Poco::Message::PRIO_ERROR, testCase.error))
        << testCase.value;
    EXPECT_EQ(capture.lines().size(), 1u);
  } else {
    EXPECT_TRUE(capture.lines().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Values, ParseRetryAfterTest, ::testing::ValuesIn(kRetryAfterCases));

}  // namespace
}  // namespace lum::http::internals
