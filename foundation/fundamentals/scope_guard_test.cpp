/*
 * Drives the scope guard and its timer subclass through real scopes and compares the log lines
 * they leave. Each test opens a LogCapture before the guarded scope and reads it after the scope
 * has closed, since the closing lines come from the destructor. Captured lines are reduced to
 * logger, priority and bare text, so thread ids never enter a comparison. The timer tests also
 * swap the registered channels, which outlive a single test and are therefore cleared after each
 * one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/fundamentals/scope_guard.h"
#include "foundation/fundamentals/scope_timer.h"
#include "foundation/logging/channel_registry.h"
#include "tests/support/log_capture.h"

namespace lum::fundamentals {
namespace {

// A captured line without the "[TID n][logger]: " prefix.
std::string withoutPrefix(const std::string& text) {
  // The first "]: " ends the prefix: in "[TID 7][Timer]: x" the bracket after 7 is followed by
  // "[", so the match is the second one and "x" is left.
  const auto end = text.find("]: ");
  return end == std::string::npos ? text : text.substr(end + 3);
}

struct LoggedLine {
  std::string logger;
  Poco::Message::Priority priority;
  std::string text;
  friend bool operator==(const LoggedLine&, const LoggedLine&) = default;
  friend std::ostream& operator<<(std::ostream& out, const LoggedLine& line) {
    return out << line.logger << '/' << line.priority << ": " << line.text;
  }
};

std::vector<LoggedLine> loggedLines(const testing::LogCapture& capture) {
  std::vector<LoggedLine> lines;
  for (const auto& line : capture.lines())
    lines.push_back({line.logger, line.priority, withoutPrefix(line.text)});
  return lines;
}

TEST(NamedScopeGuardTest, LogsTheNameRunsTheActionOnceAndSwallowsFailures) {
  struct Case {
    const char* name;
    std::function<void()> action;
    std::vector<std::pair<Poco::Message::Priority, std::string>> expected;
  };
  // Captured by reference, so a copy of the action held by the guard still counts here.
  int runs = 0;
  // An empty action must leave no line at all. The int thrown by "odd" is not a std::exception, so
  // its line has no error text to show.
  const Case cases[] = {
      {"count", [&runs] { ++runs; }, {{Poco::Message::PRIO_DEBUG, "Executing 'count'."}}},
      {"silent", {}, {}},
      {"broken",
       [] { throw std::runtime_error("boom"); },
       {{Poco::Message::PRIO_DEBUG, "Executing 'broken'."},
        {Poco::Message::PRIO_ERROR, "Error while destroying 'broken'. boom"}}},
      {"odd",
       [] { throw 7; },
       {{Poco::Message::PRIO_DEBUG, "Executing 'odd'."},
        {Poco::Message::PRIO_ERROR, "Unknown error while destroying 'odd'!"}}},
  };
  for (const Case& c : cases) {
    testing::LogCapture capture;
    // A destructor is noexcept by default, so an exception escaping it would end the process; the
    // flag shows that control went on past the scope.
    bool continued = false;
    EXPECT_NO_THROW({
      { NamedScopeGuard guard(c.name, c.action); }
      continued = true;
    });
    EXPECT_TRUE(continued) << c.name;
    std::vector<std::pair<Poco::Message::Priority, std::string>> logged;
    for (const auto& line : loggedLines(capture)) logged.emplace_back(line.priority, line.text);
    EXPECT_EQ(logged, c.expected) << c.name;
  }
  EXPECT_EQ(runs, 1);
}

class ScopeTimerTest : public ::testing::Test {
 protected:
  void TearDown() override { service_library::replaceRegisteredChannels({}); }
};

TEST_F(ScopeTimerTest, ReportsOnTheTimerChannelInWholeMilliseconds) {
  service_library::replaceRegisteredChannels({{"Timer", Poco::Message::PRIO_TRACE, true}});
  testing::LogCapture capture;
  {
    ScopeTimer timer("loud timer");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto lines = loggedLines(capture);
  ASSERT_EQ(lines.size(), 3u);
  // The start line comes first because it is logged while the guard's action is still being built.
  EXPECT_EQ(lines[0], (LoggedLine{"Timer", Poco::Message::PRIO_INFORMATION, "loud timer started."}));
  EXPECT_EQ(lines[1].priority, Poco::Message::PRIO_DEBUG);
  EXPECT_EQ(lines[1].text, "Executing 'loud timer'.");
  EXPECT_NE(lines[1].logger, "Timer");
  EXPECT_EQ(lines[2].logger, "Timer");
  EXPECT_EQ(lines[2].priority, Poco::Message::PRIO_INFORMATION);
  const std::string prefix = "loud timer took ";
  const std::string suffix = " milliseconds.";
  const std::string& text = lines[2].text;
  ASSERT_TRUE(text.starts_with(prefix) && text.ends_with(suffix)) << text;
  // "loud timer took 20 milliseconds." has 32 characters; less 16 for the prefix and 14 for the
  // suffix, two remain.
  const std::string number = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  ASSERT_FALSE(number.empty());
  ASSERT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << text;
  const long elapsed = std::stol(number);
  EXPECT_GE(elapsed, 20);
  // Catches a wrong unit: 20 ms counted in microseconds would be at least 20000.
  EXPECT_LT(elapsed, 20000);
}

TEST_F(ScopeTimerTest, WritesNothingOnTheTimerChannelWhenItIsNotConfigured) {
  service_library::replaceRegisteredChannels({});
  testing::LogCapture capture;
  { ScopeTimer timer("quiet timer"); }
  const auto lines = loggedLines(capture);
  // Only the guard's own line is left, as it goes to a different logger.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "Executing 'quiet timer'.");
}

}  // namespace
}  // namespace lum::fundamentals
