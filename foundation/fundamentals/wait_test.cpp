#include <gtest/gtest.h>

#include <chrono>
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
    onSleep = {};
  }
  static void sleep(std::chrono::nanoseconds duration) {
    sleeps.push_back(duration);
    now += duration;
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

TEST_F(WaitTest, TimesOutAtTheFirstCheckWithTheWholeTimeoutElapsed) {
  int checks = 0;
  try {
    waitUntil([&checks] { ++checks; return false; }, clock, 100ms, 15s, FakeTime::sleep);
    FAIL() << "the wait returned";
  } catch (const TimeoutError& error) {
    EXPECT_EQ(error.message(), "The waiting timeout was triggered.");
  }
  // 150 sleeps of 100 ms reach 15 s; 14.9 s does not fire the time-out.
  EXPECT_EQ(FakeTime::sleeps.size(), 150u);
  EXPECT_EQ(checks, 151);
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
  waitWhenPaused(pause, clock, 50ms, [] { return true; }, FakeTime::sleep);
  EXPECT_EQ(FakeTime::sleeps.size(), 2u);
}

}  // namespace
}  // namespace lum::fundamentals
