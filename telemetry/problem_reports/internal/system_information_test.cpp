#include "telemetry/problem_reports/internal/system_information.h"

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/log_capture.h"

namespace lum::problem_reports::internals {
namespace {

TEST(SystemInformationTest, AFactThatCannotBeReadIsAWarningWithTheExceptionAndGivesNothing) {
  for (const char* failure : {"Determining the hostname failed.", "Determining the IP address failed."}) {
    SCOPED_TRACE(failure);
    lum::testing::LogCapture capture;

    const fundamentals::Optional<std::string> fact =
        readOrWarn([]() -> std::string { throw Poco::IOException("no adapter", 5); }, failure);

    EXPECT_FALSE(fact.hasValue());
    const std::vector<lum::testing::CapturedLine> lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, Poco::Message::PRIO_WARNING);
    EXPECT_TRUE(lines[0].text.ends_with(std::string(failure) + " Exception: I/O error (no adapter), code=5"))
        << lines[0].text;
  }
}

TEST(SystemInformationTest, AFactThatCanBeReadIsGivenAsItIs) {
  lum::testing::LogCapture capture;
  EXPECT_EQ(readOrWarn([] { return std::string("gaming-pc"); }, "Determining the hostname failed.").valueOr(""),
            "gaming-pc");
  EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
}  // namespace lum::problem_reports::internals
