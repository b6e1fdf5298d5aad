/*
 * Runs the polling and pause helpers against a fake clock, so waits of seconds finish at once. The
 * fake sleep records each duration, moves the clock on by it and then runs a hook, through which a
 * test can resume or abort in the middle of a wait. The recorded sleeps are then compared with the
 * expected count and length. This state is static because the sleeper is a plain function pointer
 * that can carry none, and the fixture resets it before each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <vector>

#include "foundation/fundamentals/pause_signal.h"
#include "foundation/fundamentals/wait_until.h"

namespace lum::fundamentals {
namespace {

using namespace std::chrono_literals;

// Time moves only when the code under test sleeps.
struct FakeTime {
  static inline std::chrono::steady_clock::time_point now{};
  static inline std::vector<std::chrono::nanoseconds> sleeps;
  static inline std::function<void()> onSleep;
  static void reset() {
    now = {};
    sleeps.clear();
    // Hooks hold references to a test's locals, so one left over would touch destroyed objects.
    onSleep = {};
  }
  static void sleep(std::chrono::nanoseconds duration) {
    sleeps.push_back(duration);
    now += duration;
    // Runs after the sleep is recorded, so a hook that sees three sleeps is inside the third.
    if (onSleep) onSleep();
  }
};

class FakeSteadyClock : public SteadyClock {
 public:
  time_point now() const override { return FakeTime::now; }
};

class WaitTest : public ::testing::Test {
 protected:
  void SetUp() override { FakeTime::reset(); }
  FakeSteadyClock clock;
};

TEST_F(WaitTest, ConditionThatHoldsReturnsWithoutSleeping) {
  waitUntil([] { return true; }, clock, 10ms, 5s, FakeTime::sleep);
  EXPECT_TRUE(FakeTime::sleeps.empty());
}

// A condition that never holds: the time-out fires at the first check at which the elapsed time, truncated
// to the time-out's unit, reaches it, and the condition is evaluated once per interval and once at the start.
template <typename Interval, typename Timeout>
void expectTimeoutAfterSleeps(Interval interval, Timeout timeout, std::size_t sleeps) {
  // One test calls this repeatedly; without the reset the sleeps of earlier calls would be counted
  // too.
  FakeTime::reset();
  FakeSteadyClock clock;
  std::size_t checks = 0;
  try {
    waitUntil(
        [&checks] {
          ++checks;
          return false;
        },
        clock, interval, timeout, FakeTime::sleep);
    ADD_FAILURE() << "the wait returned";
  } catch (const TimeoutError& error) {
    EXPECT_EQ(error.message(), "The waiting timeout was triggered.");
  }
  EXPECT_EQ(FakeTime::sleeps, std::vector<std::chrono::nanoseconds>(sleeps, interval));
  // Each sleep follows a failed check, and one more failed check comes before the throw.
  EXPECT_EQ(checks, sleeps + 1);
}

TEST_F(WaitTest, TimesOutAtTheFirstCheckWithTheWholeTimeoutElapsed) {
  expectTimeoutAfterSleeps(10ms, 5s, 500);
  expectTimeoutAfterSleeps(100ms, 15s, 150);
  // 100 sleeps are 14.9 s, which truncates to 14 whole seconds; the 101st reaches 15.049 s.
  expectTimeoutAfterSleeps(149ms, 15s, 101);
  // Three sleeps make 9 ms, still short, and the fourth makes 12 ms. With the zero time-out below,
  // 0 >= 0 already holds at the first check, so nothing sleeps.
  expectTimeoutAfterSleeps(3ms, 10ms, 4);
  expectTimeoutAfterSleeps(10ms, 0s, 0);
}

TEST_F(WaitTest, ConditionErrorsPassThroughUnchanged) {
  int checks = 0;
  auto condition = [&checks]() -> bool {
    if (++checks == 3) throw std::runtime_error("condition broke");
    return false;
  };
  try {
    waitUntil(condition, clock, 10ms, 5s, FakeTime::sleep);
    FAIL() << "the wait returned";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "condition broke");
  }
  // The first two checks were each followed by a sleep; the third threw.
  EXPECT_EQ(FakeTime::sleeps.size(), 2u);
}

TEST_F(WaitTest, StopsOnceTheConditionHolds) {
  int checks = 0;
  waitUntil([&checks] { return ++checks == 4; }, clock, 10ms, 5s, FakeTime::sleep);
  EXPECT_EQ(checks, 4);
  EXPECT_EQ(FakeTime::sleeps, (std::vector<std::chrono::nanoseconds>(3, 10ms)));
}

TEST_F(WaitTest, NotPausedReturnsAtOnce) {
  PauseSignal pause;
  AbortSignal abort;
  waitWhenPaused(pause, abort, FakeTime::sleep);
  EXPECT_TRUE(FakeTime::sleeps.empty());
}

TEST_F(WaitTest, PausedSleepsInTwoSecondStepsUntilAborted) {
  PauseSignal pause;
  pause.paused = true;
  AbortSignal abort;
  FakeTime::onSleep = [&] {
    if (FakeTime::sleeps.size() == 3) abort.abort(AbortReason::ClientShutdown);
  };
  waitWhenPaused(pause, abort, FakeTime::sleep);
  EXPECT_EQ(FakeTime::sleeps, (std::vector<std::chrono::nanoseconds>(3, 2000ms)));
}

TEST_F(WaitTest, PausedSleepsUntilResumed) {
  PauseSignal pause;
  pause.paused = true;
  FakeTime::onSleep = [&] {
    if (FakeTime::sleeps.size() == 2) pause.paused = false;
  };
  // The condition stays true, so only the cleared flag can end this wait.
  waitWhenPaused(
      pause, clock, 50ms, [] { return true; }, FakeTime::sleep);
  EXPECT_EQ(FakeTime::sleeps, (std::vector<std::chrono::nanoseconds>(2, 50ms)));
}

TEST_F(WaitTest, PausedReturnsAtOnceWhenTheConditionFails) {
  PauseSignal pause;
  pause.paused = true;
  // With the pause still set, a false condition, or a raised abort below, must end the wait before
  // the first sleep.
  waitWhenPaused(
      pause, clock, 50ms, [] { return false; }, FakeTime::sleep);
  AbortSignal aborted;
  aborted.abort(AbortReason::AuthLost);
  waitWhenPaused(pause, aborted, FakeTime::sleep);
  EXPECT_TRUE(FakeTime::sleeps.empty());
}

}  // namespace
}  // namespace lum::fundamentals
