/*
 * Exercises the logging calls from the templates down to the captured lines: level, logger name,
 * prefix, and what happens when a channel is unregistered or formatting fails. Two helper types
 * with their own fmt formatters reveal whether formatting ran and make it throw. The current
 * logger name and the channel list are process-wide, so the fixture resets both after each test.
 */
#include "foundation/logging/log.h"

#include <Poco/Exception.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "foundation/logging/channel_registry.h"
#include "foundation/logging/current_logger.h"
#include "tests/support/log_capture.h"

namespace {

using lum::service_library::RegisteredChannel;
using Priority = Poco::Message::Priority;

// Counts how often it is formatted, so a test can tell whether a line was built at all.
struct Counted {
  // Points to the test's own counter, so the count survives copies of this object and can change
  // through a const reference.
  int* formats;
};

// Throws while being formatted, as a faulty formatter of the program would.
struct Throwing {
  std::function<void()> raise;
};

}  // namespace

// Has to be declared before the first format string that uses the type, since those are checked at
// compile time.
template <>
struct fmt::formatter<Counted> {
  // Reads no format options, so only a plain {} is accepted.
  constexpr auto parse(format_parse_context& context) { return context.begin(); }
  template <typename Context>
  auto format(const Counted& counted, Context& context) const {
    ++*counted.formats;
    return fmt::format_to(context.out(), "counted");
  }
};

template <>
struct fmt::formatter<Throwing> {
  constexpr auto parse(format_parse_context& context) { return context.begin(); }
  template <typename Context>
  auto format(const Throwing& throwing, Context& context) const {
    // Runs the action a test supplies, so one formatter serves for every exception type.
    throwing.raise();
    return context.out();
  }
};

namespace lum::service_library {
namespace {

// Asks the kernel for the identifier instead of the code under test, and must run on the thread
// that logged.
std::string expectedPrefix(const std::string& name) {
  return "[TID " + std::to_string(::syscall(SYS_gettid)) + "][" + name + "]: ";
}

// Restores the front-end's process-wide state that a test changes.
class LogTest : public ::testing::Test {
 protected:
  // The body runs before `capture_` is destroyed, so the state is reset while the capture still
  // exists.
  ~LogTest() override {
    setCurrentLoggerName(kDefaultLoggerName);
    replaceRegisteredChannels({});
  }
  lum::testing::LogCapture capture_;
};

TEST_F(LogTest, PrefixShowsTheOperatingSystemThreadIdentifier) {
  EXPECT_EQ(makeLogPrefix("Timer"), expectedPrefix("Timer"));
  std::string other;
  // Joined before `other` is read, which makes its write visible here. The calling thread lives on
  // meanwhile, so the two identifiers differ.
  std::thread([&other] { other = makeLogPrefix("Timer"); }).join();
  EXPECT_NE(other, makeLogPrefix("Timer"));
  EXPECT_EQ(other.rfind("[TID ", 0), 0u);
}

TEST_F(LogTest, BeforeSetUpLinesGoToTheDefaultLogger) {
  logWarning("Value {} of '{}'.", 42, "x");
  const auto lines = capture_.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].logger, "Default");
  EXPECT_EQ(lines[0].priority, Poco::Message::PRIO_WARNING);
  EXPECT_EQ(lines[0].text, expectedPrefix("Default") + "Value 42 of 'x'.");
}

TEST_F(LogTest, LinesGoToTheLoggerNamedBySetUp) {
  setCurrentLoggerName("lum-prelauncher");
  logInformation("Started {}.", "now");
  const auto lines = capture_.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].logger, "lum-prelauncher");
  EXPECT_EQ(lines[0].text, expectedPrefix("lum-prelauncher") + "Started now.");
}

TEST_F(LogTest, EachCallWritesAtItsLevel) {
  // Without this entry the channel calls below would write nothing.
  replaceRegisteredChannels({{"Timer", 8, true}});
  const struct {
    std::function<void()> call;
    Priority priority;
    const char* logger;
  } cases[] = {
      {[] { logFatal("t"); }, Poco::Message::PRIO_FATAL, "Default"},
      {[] { logCritical("t"); }, Poco::Message::PRIO_CRITICAL, "Default"},
      {[] { logError("t"); }, Poco::Message::PRIO_ERROR, "Default"},
      {[] { logWarning("t"); }, Poco::Message::PRIO_WARNING, "Default"},
      {[] { logInformation("t"); }, Poco::Message::PRIO_INFORMATION, "Default"},
      {[] { logDebug("t"); }, Poco::Message::PRIO_DEBUG, "Default"},
      {[] { logTrace("t"); }, Poco::Message::PRIO_TRACE, "Default"},
      {[] { logChannelError("Timer", "t"); }, Poco::Message::PRIO_ERROR, "Timer"},
      {[] { logChannelWarning("Timer", "t"); }, Poco::Message::PRIO_WARNING, "Timer"},
      {[] { logChannelInformation("Timer", "t"); }, Poco::Message::PRIO_INFORMATION, "Timer"},
      {[] { logChannelDebug("Timer", "t"); }, Poco::Message::PRIO_DEBUG, "Timer"},
      {[] { logChannelTrace("Timer", "t"); }, Poco::Message::PRIO_TRACE, "Timer"},
  };
  for (const auto& testCase : cases) {
    // Clearing first makes the single line expected below the one that this case wrote.
    capture_.clear();
    testCase.call();
    const auto lines = capture_.lines();
    ASSERT_EQ(lines.size(), 1u) << testCase.priority;
    EXPECT_EQ(lines[0].priority, testCase.priority);
    EXPECT_EQ(lines[0].logger, testCase.logger);
    EXPECT_EQ(lines[0].text, expectedPrefix(testCase.logger) + "t");
  }
}

TEST_F(LogTest, UnregisteredChannelFormatsAndWritesNothing) {
  replaceRegisteredChannels({{"HttpTraffic", 7, true}});
  int formats = 0;
  // Wrong case, unknown name and one letter short: each misses the exact match, so the call
  // returns before formatting.
  logChannelInformation("httptraffic", "{}", Counted{&formats});
  logChannelInformation("Security", "{}", Counted{&formats});
  logChannelInformation("HttpTraffi", "{}", Counted{&formats});
  EXPECT_EQ(formats, 0);
  EXPECT_TRUE(capture_.lines().empty());

  // The same counter rises for a registered name, which shows that the zero above is not due to
  // the formatter.
  logChannelInformation("HttpTraffic", "{} request", Counted{&formats});
  EXPECT_EQ(formats, 1);
  const auto lines = capture_.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].logger, "HttpTraffic");
  EXPECT_EQ(lines[0].text, expectedPrefix("HttpTraffic") + "counted request");
}

TEST_F(LogTest, FailuresAreReportedOnTheErrorStreamAndSwallowed) {
  // One case per handler: a standard exception, a POCO exception with message and code, and a
  // thrown int that matches neither.
  const struct {
    std::function<void()> raise;
    std::string expected;
  } cases[] = {
      {[] { throw fmt::format_error("invalid format specifier"); },
       "Logger Exception: invalid format specifier\n"},
      {[] { throw Poco::IOException("disk gone", 5); }, "Logger Exception: I/O error(disk gone), code 5\n"},
      {[] { throw 42; }, "Unknown error occurred in the logger.\n"},
  };
  replaceRegisteredChannels({{"FileSystem", 8, true}});
  for (const auto& testCase : cases) {
    // Both routes are tried, since the current-logger and channel calls each have their own try
    // block.
    for (const auto& call : std::initializer_list<std::function<void(const Throwing&)>>{
             [](const Throwing& value) { logError("{}", value); },
             [](const Throwing& value) { logChannelDebug("FileSystem", "{}", value); }}) {
      std::ostringstream errors;
      // The buffer is put back before `errors` goes out of scope. The logging calls are noexcept,
      // so the restoring line is reached even though formatting throws.
      auto* saved = std::cerr.rdbuf(errors.rdbuf());
      call(Throwing{testCase.raise});
      std::cerr.rdbuf(saved);
      EXPECT_EQ(errors.str(), testCase.expected);
    }
  }
  // The throw happens while the text is built, before a message exists, so nothing reaches a
  // logger.
  EXPECT_TRUE(capture_.lines().empty());
}

TEST_F(LogTest, ExceptionSuffixNamesTheException) {
  const Poco::IOException exception("disk gone", 5);
  EXPECT_EQ(formatLogMessageWithException(exception, "Default", "Could not read from '{}'.", "a.json"),
            expectedPrefix("Default") +
                "Could not read from 'a.json'. Exception: I/O error (disk gone), code=5");
}

}  // namespace
}  // namespace lum::service_library
