#include "http/transport/internal/http_date.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <limits>

#include "http/transport/http_client_test_pair_test_support.h"
#include "http/transport/internal/utc_time.h"
#include "tests/support/log_capture.h"

namespace lum::http::internals {
namespace {

// The C library steps are plain function pointers, so the fakes read the time they give from here.
std::time_t fakeNow = 0;
int fakeErrno = 0;

std::time_t readFakeTime(std::time_t*) {
  errno = fakeErrno;
  return fakeNow;
}

int failConversion(const std::time_t&, std::tm&) {
  errno = EOVERFLOW;
  return EOVERFLOW;
}

TEST(HttpDateTest, KnownInstantsAreWrittenInTheFixedLengthForm) {
  const struct {
    std::time_t seconds;
    const char* text;
  } cases[] = {
      {784111777, "Sun, 06 Nov 1994 08:49:37 GMT"},
      {1704153600 + 3723, "Tue, 02 Jan 2024 01:02:03 GMT"},
      {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
  };
  for (const auto& tested : cases) {
    fakeNow = tested.seconds;
    fakeErrno = 0;
    EXPECT_EQ(currentHttpDate({readFakeTime, toUtcTime}), tested.text);
  }
}

TEST(HttpDateTest, CurrentDateIsTheWallClockInUtc) {
  const std::time_t before = std::time(nullptr);
  const std::string date = currentHttpDate();
  const std::time_t after = std::time(nullptr);

  ASSERT_TRUE(testing::isHttpDate(date)) << date;
  fakeErrno = 0;
  fakeNow = before;
  const std::string earliest = currentHttpDate({readFakeTime, toUtcTime});
  fakeNow = after;
  const std::string latest = currentHttpDate({readFakeTime, toUtcTime});
  EXPECT_TRUE(date == earliest || date == latest) << date;
}

TEST(HttpDateTest, FailedStepsGiveTheEpochDateAndTellWhy) {
  lum::testing::LogCapture capture;
  fakeNow = static_cast<std::time_t>(-1);
  fakeErrno = EPERM;
  EXPECT_EQ(currentHttpDate({readFakeTime, toUtcTime}), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_TRUE(capture.contains("Failed to get the current time, error number 1."));

  fakeNow = 1000;
  fakeErrno = 0;
  EXPECT_EQ(currentHttpDate({readFakeTime, failConversion}), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_TRUE(capture.contains(fmt::format(
      "Failed to convert the current time, result {} -- error number {}.", EOVERFLOW, EOVERFLOW)));
}

TEST(UtcTimeTest, AnInstantBeyondTheYearRangeIsAnError) {
  std::tm result{};
  EXPECT_EQ(toUtcTime(784111777, result), 0);
  EXPECT_EQ(result.tm_year, 94);
  EXPECT_EQ(result.tm_hour, 8);
  EXPECT_NE(toUtcTime(std::numeric_limits<std::time_t>::max(), result), 0);
}

}  // namespace
}  // namespace lum::http::internals
