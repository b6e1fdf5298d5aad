/*
 * Exercises stack capture and symbolisation from both ends: real stacks go through
 * captureStackTrace and the platform's lookup, while hand-made addresses go through a fake handler
 * whose lambda supplies the symbols. Frames are numbered down to 0, so the first line of a trace
 * is the innermost frame. The helpers expected in real traces are kept out of line so that they
 * own a frame. Later tests make the handler fail, throw or re-enter, and rely on the fake leaving
 * its scope to bring real lookups back.
 */
#include "foundation/error_handling/stack_trace.h"

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Logger.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "foundation/error_handling/fake_symbol_handler.h"
#include "foundation/error_handling/traced_error.h"
#include "tests/support/log_capture.h"

namespace lum::error_handling {
namespace {

using internals::FrameSymbol;
using testing::FakeSymbolHandler;

// A trace ends with a newline, after which getline finds nothing more, so the result has one
// element per frame and empty text gives an empty vector.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

[[gnu::noinline]] TracedError raiseHere() { return TracedError("raised here"); }

// The error is built at depth 0 in an optional owned by the outermost caller, so it survives the
// unwinding. A starting depth of 200 puts 201 of these frames on the stack, more than the 128 that
// are kept.
[[gnu::noinline]] void recurse(int depth, std::optional<TracedError>& error) {
  if (depth == 0) {
    error.emplace("deep");
    return;
  }
  recurse(depth - 1, error);
  asm volatile("" ::: "memory");  // keeps every level a real frame
}

[[gnu::noinline]] std::uint16_t captureFromHere(void** frames, std::uint16_t skip) {
  const auto count = captureStackTrace(frames, kMaxStackFrames, skip);
  // Standing between the call and the return, the barrier stops the call from becoming a tail
  // call, which would drop this function's frame and shift the skip counts by one.
  asm volatile("" ::: "memory");
  return count;
}

TEST(StackTraceTest, InnermostFrameIsTheFunctionThatCreatedTheError) {
  const auto lines = splitLines(raiseHere().stackTrace());
  ASSERT_GE(lines.size(), 3u);
  // Five lines would start with "4: ". Searching backwards from position 0 matches only at the
  // very start of the line.
  const auto innermostLabel = std::to_string(lines.size() - 1) + ": ";
  EXPECT_EQ(lines.front().rfind(innermostLabel, 0), 0u) << lines.front();
  EXPECT_NE(lines.front().find("raiseHere()"), std::string::npos) << lines.front();
  // The build carries debug information, so the line names the source file.
  EXPECT_NE(lines.front().find(" @ "), std::string::npos) << lines.front();
  EXPECT_NE(lines.front().find("stack_trace_test.cpp:"), std::string::npos) << lines.front();
  EXPECT_EQ(lines.back().rfind("0: ", 0), 0u) << lines.back();
  // The second line must be the direct caller, which shows that no frame is lost between the
  // helper and the test body.
  EXPECT_NE(lines[1].find("InnermostFrameIsTheFunctionThatCreatedTheError"), std::string::npos) << lines[1];
}

TEST(StackTraceTest, DeepStacksKeepTheInnermost128Frames) {
  std::optional<TracedError> error;
  recurse(200, error);
  const auto lines = splitLines(error->stackTrace());
  ASSERT_EQ(lines.size(), kMaxStackFrames);
  EXPECT_EQ(lines.front().rfind("127: ", 0), 0u) << lines.front();
  EXPECT_EQ(lines.back().rfind("0: ", 0), 0u) << lines.back();
  // Starts at 1 because the innermost frame may belong to the optional's emplace, from which the
  // error's constructor runs.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find("recurse("), std::string::npos) << lines[i];
  }
}

TEST(StackTraceTest, SkipCountLeavesOutTheInnermostFrames) {
  // The capturing function's own frame is the first one that can be skipped, so its caller needs a
  // skip of 1 and the test body a skip of 2.
  const struct {
    std::uint16_t skip;
    const char* innermost;
  } cases[] = {
      {0, "captureStackTrace("},
      {1, "captureFromHere("},
      {2, "SkipCountLeavesOutTheInnermostFrames"},
  };
  for (const auto& testCase : cases) {
    StackFrames frames{};
    const auto count = captureFromHere(frames.data(), testCase.skip);
    ASSERT_GT(count, 0u);
    // Frames are stored from the innermost outwards, so symbolising just one gives the line for
    // the first frame that was not skipped.
    const auto innermost = splitLines(symboliseStackTrace(frames.data(), 1));
    ASSERT_EQ(innermost.size(), 1u);
    EXPECT_NE(innermost[0].find(testCase.innermost), std::string::npos)
        << "skip " << testCase.skip << ": " << innermost[0];
  }
}

TEST(StackTraceTest, LinesFollowTheFrameLayout) {
  FakeSymbolHandler handler([](const void* address) {
    switch (reinterpret_cast<std::uintptr_t>(address)) {
      case 0xabc0: return FrameSymbol{"lum::run(int)", "/src/run.cpp", 42};
      case 0x10: return FrameSymbol{"main", "", 0};
      default: return FrameSymbol{};
    }
  });
  // A label is the frame count minus 1 minus the position: 0xabc0 at positions 0 and 3 of five
  // becomes 4 and 1. The repeated address must get a line each time, and unknown addresses still
  // show their value.
  void* frames[] = {reinterpret_cast<void*>(0xabc0), reinterpret_cast<void*>(0x10),
                    reinterpret_cast<void*>(0xF00D), reinterpret_cast<void*>(0xabc0),
                    reinterpret_cast<void*>(0x7)};
  EXPECT_EQ(symboliseStackTrace(frames, 5),
            "4: lum::run(int) @ /src/run.cpp:42 - 0xabc0\n"
            "3: main - 0x10\n"
            "2: UNK - 0xf00d\n"
            "1: lum::run(int) @ /src/run.cpp:42 - 0xabc0\n"
            "0: UNK - 0x7\n");
  EXPECT_EQ(symboliseStackTrace(frames, 0), "");
}

TEST(StackTraceTest, FailedInitialisationIsLoggedAndRetriedOnTheNextRequest) {
  lum::testing::LogCapture capture;
  // Created before the fake is installed; only addresses are recorded here, so the same error can
  // be symbolised later by either handler.
  const auto error = raiseHere();
  {
    FakeSymbolHandler failing([](const void*) { return FrameSymbol{"f", "", 0}; });
    failing.failure = internals::SymbolHandlerError{2, "No such file or directory"};
    EXPECT_EQ(error.stackTrace(), "");
    // what() requests the trace itself, which makes this the second attempt. A failed trace leaves
    // its section empty but keeps the message.
    EXPECT_EQ(std::string(error.what()), "Error Message: raised here\n\t\tStack Trace\n\t\t-----\n");
    EXPECT_EQ(failing.initialisations, 2);
  }
  const std::string expected =
      "Failed to initialise the symbol handler; error code: 2, reason: No such file or directory";
  EXPECT_EQ(capture.count(expected), 2u);
  // The what() text stays as built, but the trace itself is attempted again.
  EXPECT_NE(error.stackTrace().find("raiseHere()"), std::string::npos);
}

// On the first line it receives, symbolises on another thread: that can only finish while the logging
// thread does not hold the stack-trace mutex.
class SymbolisingChannel : public Poco::Channel {
 public:
  void log(const Poco::Message&) override {
    // The helper thread meets the same failing handler and logs too. The exchange makes that
    // second message return at once instead of starting yet another thread.
    if (started_.exchange(true)) return;
    // Shared with the detached thread, which may still be running when the wait below gives up;
    // the promise must outlive whichever side ends first.
    auto done = std::make_shared<std::promise<void>>();
    std::thread([done] {
      StackFrames frames{};
      symboliseStackTrace(frames.data(), captureStackTrace(frames.data(), 1, 0));
      done->set_value();
    }).detach();
    // The time limit turns a deadlock into a false result, so the test fails instead of hanging.
    finished = done->get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }
  std::atomic<bool> finished = false;

 private:
  std::atomic<bool> started_ = false;
};

TEST(StackTraceTest, ErrorsAreLoggedAfterTheMutexIsReleased) {
  Poco::AutoPtr<SymbolisingChannel> channel(new SymbolisingChannel);
  auto& logger = Poco::Logger::get("Default");
  // The second argument adds a reference of our own. Without it, setChannel below could release
  // the last reference to the old channel before it is put back.
  const Poco::AutoPtr<Poco::Channel> savedChannel(logger.getChannel(), true);
  const int savedLevel = logger.getLevel();
  logger.setChannel(channel);
  logger.setLevel(Poco::Message::PRIO_TRACE);
  {
    FakeSymbolHandler failing([](const void*) { return FrameSymbol{}; });
    failing.failure = internals::SymbolHandlerError{1, "x"};
    void* frame = reinterpret_cast<void*>(0x1);
    symboliseStackTrace(&frame, 1);
  }
  logger.setChannel(savedChannel);
  logger.setLevel(savedLevel);
  EXPECT_TRUE(channel->finished);
}

TEST(StackTraceTest, ErrorFormattedWhileSymbolisingOnTheSameThreadDoesNotDeadlock) {
  std::string innerWhat;
  // The lambda runs while outer.what() holds the what() mutex and the stack-trace mutex. The inner
  // what() enters both on the same thread and must come back with an empty trace section. The
  // emptiness check limits this to the first lookup.
  FakeSymbolHandler handler([&innerWhat](const void*) {
    // What a crash handler does when a fault hits during symbolisation.
    if (innerWhat.empty()) innerWhat = TracedError("inner").what();
    return FrameSymbol{"outer", "", 0};
  });
  const TracedError outer("outer");
  const std::string outerWhat = outer.what();
  EXPECT_EQ(innerWhat, "Error Message: inner\n\t\tStack Trace\n\t\t-----\n");
  EXPECT_NE(outerWhat.find(": outer - 0x"), std::string::npos) << outerWhat;
}

TEST(StackTraceTest, FailureInsideWhatFallsBackToTheMessage) {
  const TracedError error("plain message");
  {
    // The exception passes through stackTrace() into what(), which catches it and returns the bare
    // message without marking its text as built.
    FakeSymbolHandler throwing([](const void*) -> FrameSymbol { throw std::bad_alloc(); });
    EXPECT_STREQ(error.what(), "plain message");
  }
  // Nothing stays locked or marked as symbolising on this thread.
  EXPECT_NE(std::string(error.what()).find("Error Message: plain message\n\t\tStack Trace\n"),
            std::string::npos);
  EXPECT_NE(error.stackTrace().find("FailureInsideWhatFallsBackToTheMessage"), std::string::npos);
}

}  // namespace
}  // namespace lum::error_handling
