#include "http/transport/internal/call_wrapped.h"

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/log_capture.h"

namespace lum::fundamentals {
namespace {

TEST(CallWrappedTest, WhateverTheCallThrowsIsLoggedAsFatalAndKeptIn) {
  const struct {
    std::function<void()> call;
    const char* logged;
  } cases[] = {
      {[] { throw Poco::NotFoundException("no such listener"); },
       "Error in wrapper 'step': no such listener (Not found) Exception: Not found (no such listener), "
       "code=0"},
      {[] { throw std::runtime_error("broken"); }, "Error in wrapper 'step': broken"},
      {[] { throw 42; }, "Unknown error thrown in wrapper 'step'!"},
  };
  for (const auto& tested : cases) {
    lum::testing::LogCapture capture;
    EXPECT_NO_THROW(callWrapped("step", tested.call));
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, Poco::Message::PRIO_FATAL);
    EXPECT_NE(lines[0].text.find(tested.logged), std::string::npos) << lines[0].text;
  }
}

TEST(CallWrappedTest, ACallThatReturnsIsRunOnceAndLogsNothing) {
  lum::testing::LogCapture capture;
  int calls = 0;
  callWrapped("step", [&calls] { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
}  // namespace lum::fundamentals
