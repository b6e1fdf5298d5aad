/*
 * Checks the crash handler in three layers: the text forms of crash types and signals, the locking
 * and filtering in trigger, and the way terminateHandler and signalHandler turn an exception or a
 * signal into a crash. Most tests build their own CrashHandler, install a function that records or
 * counts, trigger crashes and compare what arrived with what was logged. The fixture tests at the
 * end share the process-wide instance, so they have to install their recorder before each test and
 * remove it afterwards. Tests about waiting use a second thread with time limits.
 */
#include "prelauncher/crash/crash_handler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/error_handling/traced_error.h"
#include "prelauncher/crash/internal/crash_handlers.h"
#include "tests/support/log_capture.h"

namespace lum::crash_handling {
namespace {

using CrashType = CrashHandler::CrashType;

struct Crash {
  CrashType type;
  std::string message;
  fundamentals::Optional<std::string> stackTrace;
};

// A crash function that records what it was given.
class Recorder {
 public:
  // The returned function keeps a pointer to this recorder, so the recorder must outlive every
  // trigger that can still reach it.
  CrashHandler::Handler handler() {
    return [this](CrashType type, std::string message, fundamentals::Optional<std::string> stackTrace) {
      std::lock_guard lock(mutex_);
      crashes_.push_back({type, std::move(message), std::move(stackTrace)});
    };
  }
  // Returns a copy made under the lock, so a test can inspect it while the recorder goes on
  // recording.
  std::vector<Crash> crashes() const {
    std::lock_guard lock(mutex_);
    return crashes_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Crash> crashes_;
};

// setHandler does not lock by itself, so the mutex is taken here. It is released on return, before
// a test triggers a crash that needs it.
void install(CrashHandler& handler, CrashHandler::Handler function) {
  std::lock_guard lock(handler.mutex());
  handler.setHandler(std::move(function));
}

TEST(CrashTypeTest, TextFormsAndFormatterLetters) {
  struct Case {
    CrashType type;
    const char* text;
    const char* full;
  };
  const Case cases[] = {
      {CrashType::Unknown, "Unknown", "Unknown (0)"},
      {CrashType::Exception, "Exception", "Exception (1)"},
      {CrashType::Signal, "Signal", "Signal (2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toString(c.type), c.text);
    EXPECT_EQ(fmt::format("{}", c.type), c.text);
    EXPECT_EQ(fmt::format("{:n}", c.type), c.text);
    EXPECT_EQ(fmt::format("{:f}", c.type), c.full);
  }
  EXPECT_EQ(fmt::format("{:r}", CrashType::Signal), "2");
  // The enum has a fixed underlying type, so 7 is a valid value without a name; it passes every
  // case of the switch and reaches the fallback text.
  EXPECT_EQ(toString(static_cast<CrashType>(7)),
            "Unrecognised conversion of 'CrashHandler::CrashType' (7) to its weak type.");
  // fmt::runtime moves the check of the format string to run time; a plain literal with an unknown
  // letter would be rejected while compiling.
  EXPECT_THROW((void)fmt::format(fmt::runtime("{:q}"), CrashType::Signal), fmt::format_error);
}

TEST(SignalMessageTest, NamesTheNumber) {
  // The numbers are those of Linux, where SIGSEGV is 11 and SIGABRT is 6.
  EXPECT_EQ(signalMessage(SIGSEGV), "Signal: 11");
  EXPECT_EQ(signalMessage(SIGABRT), "Signal: 6");
}

TEST(CrashHandlerTest, WithoutACrashFunctionOnlyWarns) {
  testing::LogCapture capture;
  CrashHandler handler;
  handler.trigger(CrashType::Signal, signalMessage(SIGSEGV), {});
  EXPECT_TRUE(capture.contains("Triggering crash handling invoked, but no handler present!"));
}

TEST(CrashHandlerTest, PassesTheCrashOnWhole) {
  Recorder recorder;
  CrashHandler handler;
  install(handler, recorder.handler());
  handler.trigger(CrashType::Exception, "reason", fundamentals::Optional<std::string>("trace"));

  const std::vector<Crash> crashes = recorder.crashes();
  ASSERT_EQ(crashes.size(), 1u);
  EXPECT_EQ(crashes[0].type, CrashType::Exception);
  EXPECT_EQ(crashes[0].message, "reason");
  ASSERT_TRUE(crashes[0].stackTrace.hasValue());
  EXPECT_EQ(crashes[0].stackTrace.value(), "trace");
}

TEST(CrashHandlerTest, TheAbortAfterAnExceptionCrashIsIgnored) {
  testing::LogCapture capture;
  Recorder recorder;
  CrashHandler handler;
  install(handler, recorder.handler());

  handler.trigger(CrashType::Signal, signalMessage(SIGABRT), {});  // before any exception crash: handled
  EXPECT_FALSE(handler.exceptionCrashHandled());
  handler.trigger(CrashType::Exception, "escaped", {});
  EXPECT_TRUE(handler.exceptionCrashHandled());
  handler.trigger(CrashType::Signal, signalMessage(SIGABRT), {});   // the runtime's abort: ignored
  handler.trigger(CrashType::Signal, signalMessage(SIGSEGV), {});   // a real fault later: handled
  handler.trigger(CrashType::Unknown, signalMessage(SIGABRT), {});  // only signals are ignored

  const std::vector<Crash> crashes = recorder.crashes();
  // Five crashes were triggered and one was dropped, so four remain, and the indexes below skip
  // the ignored abort: "Signal: 11" stands at 2, directly after the exception at 1.
  ASSERT_EQ(crashes.size(), 4u);
  EXPECT_EQ(crashes[0].message, "Signal: 6");
  EXPECT_EQ(crashes[1].type, CrashType::Exception);
  EXPECT_EQ(crashes[2].message, "Signal: 11");
  EXPECT_EQ(crashes[3].type, CrashType::Unknown);
  EXPECT_EQ(
      capture.count("Ignoring the crash signal since it's the exception crash that was already handled."),
      1u);
}

TEST(CrashHandlerTest, NothingThrownByTheCrashFunctionLeavesAndTheLockIsReleased) {
  struct Case {
    std::function<void()> fail;
    const char* line;
  };
  // The second case throws an int, which is no std::exception and so has to end in the catch-all
  // branch.
  const Case cases[] = {
      {[] { throw std::runtime_error("boom"); }, "An exception occurred during crash handling: boom"},
      {[] { throw 42; }, "An unknown exception occurred during crash handling."},
  };
  for (const Case& c : cases) {
    // A new capture and a new handler for each case keep the counts apart.
    testing::LogCapture capture;
    CrashHandler handler;
    int calls = 0;
    install(handler, [&](CrashType, std::string, fundamentals::Optional<std::string>) {
      ++calls;
      c.fail();
    });
    handler.trigger(CrashType::Signal, "first", {});
    // The second crash gets through only if the first one released the mutex and cleared the
    // handling thread in spite of the exception. Two calls and two log lines show both.
    handler.trigger(CrashType::Signal, "second", {});
    EXPECT_EQ(calls, 2) << c.line;
    EXPECT_EQ(capture.count(c.line), 2u);
  }
}

TEST(CrashHandlerTest, ACrashInsideTheCrashFunctionOnTheSameThreadReturnsAtOnce) {
  testing::LogCapture capture;
  CrashHandler handler;
  int calls = 0;
  install(handler, [&](CrashType, std::string, fundamentals::Optional<std::string>) {
    ++calls;
    handler.trigger(CrashType::Signal, signalMessage(SIGABRT), {});  // would wait for itself
  });

  // The crash runs on its own thread so that a hang shows up as a failed wait here. The limit of
  // 10 seconds is shorter than the handler's default lock timeout of 30, so a nested crash that
  // waited for the lock would be noticed too.
  auto crash =
      std::async(std::launch::async, [&] { handler.trigger(CrashType::Signal, signalMessage(SIGSEGV), {}); });
  ASSERT_EQ(crash.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the crash path deadlocked";
  // The nested trigger returned before it reached the crash function, so the outer crash is the
  // only one counted.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(capture.contains(
      "A crash occurred during crash handling on the same thread, it is not handled again: Signal: 6"));

  // The handling thread is forgotten afterwards: the same thread's next crash is handled.
  handler.trigger(CrashType::Unknown, "later", {});
  EXPECT_EQ(calls, 2);  // and its nested crash returns at once as well
}

TEST(CrashHandlerTest, CrashesOnOtherThreadsAreHandledOneAfterAnother) {
  CrashHandler handler;
  std::promise<void> firstEntered;
  std::promise<void> releaseFirst;
  std::shared_future<void> release = releaseFirst.get_future().share();
  std::atomic<int> inside{0};
  std::atomic<int> mostInside{0};
  std::vector<std::string> order;
  std::mutex orderMutex;
  install(handler, [&](CrashType, std::string message, fundamentals::Optional<std::string>) {
    // Counts this call in and keeps the highest number of calls seen inside at once; with working
    // locking that number stays at 1.
    mostInside = std::max(mostInside.load(), ++inside);
    {
      std::lock_guard lock(orderMutex);
      order.push_back(message);
    }
    if (message == "first") {
      firstEntered.set_value();
      release.wait();
    }
    --inside;
  });

  auto first = std::async(std::launch::async, [&] { handler.trigger(CrashType::Signal, "first", {}); });
  // Waits until the first crash is inside the crash function and so holds the lock; otherwise the
  // second could overtake it and the order would be left to chance.
  firstEntered.get_future().wait();
  auto second = std::async(std::launch::async, [&] { handler.trigger(CrashType::Signal, "second", {}); });
  // The second crash must still be waiting after 50 ms, because the first is held inside the crash
  // function until releaseFirst is set.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  releaseFirst.set_value();
  first.get();
  second.get();

  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(mostInside.load(), 1);
}

TEST(CrashHandlerTest, ACrashGivesUpWaitingForAHandlingThatDoesNotEnd) {
  testing::LogCapture capture;
  // A timeout of 20 ms instead of the default 30 seconds lets the test see the handler give up
  // quickly.
  CrashHandler handler(std::chrono::milliseconds(20));
  Recorder recorder;
  install(handler, recorder.handler());

  // Locking the mutex directly leaves the handling thread unset, so the crash has to come from
  // another thread: it passes the same-thread check and runs into the timeout.
  std::unique_lock held(handler.mutex());  // another thread's endless handling
  auto crash = std::async(std::launch::async, [&] { handler.trigger(CrashType::Signal, "blocked", {}); });
  ASSERT_EQ(crash.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  held.unlock();

  // Giving up drops the crash for good: nothing runs it later, even though the mutex is free
  // again.
  EXPECT_TRUE(recorder.crashes().empty());
  EXPECT_TRUE(capture.contains(
      "Gave up waiting for the handling of another crash, this crash is not handled: blocked"));
}

// The handlers route to the process-wide crash handler; each test gives it a recorder and takes it away.
class CrashHandlersTest : public ::testing::Test {
 protected:
  void SetUp() override { install(CrashHandler::instance(), recorder_.handler()); }
  // The process-wide handler outlives the fixture, so its function must go before recorder_ is
  // destroyed. The flag for a handled exception is not reset by this and carries over to later
  // tests in the same process.
  void TearDown() override { install(CrashHandler::instance(), {}); }

  Recorder recorder_;
  testing::LogCapture capture_;
};

TEST_F(CrashHandlersTest, TerminateHandlerClassifiesTheCurrentException) {
  struct Case {
    std::function<void()> raise;
    const char* message;
    bool withStackTrace;
    const char* line;
  };
  const Case cases[] = {
      {[] { throw error_handling::TracedError("traced failure"); }, "traced failure", true,
       "An exception caused the crash. Error Message: traced failure"},
      {[] { throw std::runtime_error("standard failure"); }, "standard failure", false,
       "An unexpected standard exception caused the crash. standard failure"},
      {[] { throw "text"; }, "Non-standard type.", false,
       "An unexpected and unknown exception caused the crash."},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
    } catch (...) {
      // Called inside the catch block, where the thrown object is still the current exception. As
      // a plain call rather than through std::terminate, it can return and let the loop go on.
      terminateHandler();
    }
  }
  terminateHandler();  // no current exception

  const std::vector<Crash> crashes = recorder_.crashes();
  // One crash for each case, in the order of the table, plus the one from the call without an
  // exception, which is therefore the last.
  ASSERT_EQ(crashes.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(crashes[i].type, CrashType::Exception) << cases[i].message;
    EXPECT_EQ(crashes[i].message, cases[i].message);
    EXPECT_EQ(crashes[i].stackTrace.hasValue(), cases[i].withStackTrace) << cases[i].message;
    EXPECT_TRUE(capture_.contains(cases[i].line)) << cases[i].line;
  }
  EXPECT_EQ(crashes.back().type, CrashType::Unknown);
  EXPECT_EQ(crashes.back().message, "No current exception to handle.");
  EXPECT_TRUE(capture_.contains("An unspecified current exception caused the crash."));
}

TEST_F(CrashHandlersTest, SignalHandlerTriggersASignalCrash) {
  // Calls the handler as a function, so no signal is delivered and the process's signal actions
  // stay as they are. SIGILL also stays clear of the filter for aborts, which would apply if an
  // earlier test had already handled an exception.
  signalHandler(SIGILL);
  const std::vector<Crash> crashes = recorder_.crashes();
  ASSERT_EQ(crashes.size(), 1u);
  EXPECT_EQ(crashes[0].type, CrashType::Signal);
  EXPECT_EQ(crashes[0].message, "Signal: 4");
  EXPECT_FALSE(crashes[0].stackTrace.hasValue());
  EXPECT_TRUE(capture_.contains("Crash signal invoked, 4."));
}

}  // namespace
}  // namespace lum::crash_handling
