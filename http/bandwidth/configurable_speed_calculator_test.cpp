/*
 * Feeds speeds into ConfigurableSpeedCalculator, moves a manual clock and compares the signalled
 * averages with hand-worked numbers. The fixture never starts the calculator's timer: a test
 * receives speeds, advances the clock and then ends the period itself, so each average depends on
 * exact times. The two tests without the fixture use the default clock and cover the last signal
 * on destruction and the real timer.
 */
#include "http/bandwidth/configurable_speed_calculator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdint>
#include <vector>

#include "http/values/manual_steady_clock_test_support.h"

namespace lum::http::internals {
namespace {

using namespace std::chrono_literals;
using testing::ManualSteadyClock;

class ConfigurableSpeedCalculatorTest : public ::testing::Test {
 protected:
  explicit ConfigurableSpeedCalculatorTest(std::chrono::milliseconds period = 60000ms)
      : calculator(nullptr, period, clock) {
    QObject::connect(&calculator, &ConfigurableSpeedCalculator::speedUpdated,
                     [this](BytesPerSecond speed) { signalled.push_back(speed.value); });
  }

  void receive(std::uint64_t speed) { calculator.onSpeedUpdated(BytesPerSecond{speed}); }
  void endPeriod() {
    // The slot is private, so it is called by name through the meta-object. The direct connection
    // runs it before this returns, so whatever it signals is already in `signalled`.
    ASSERT_TRUE(QMetaObject::invokeMethod(&calculator, "onCalculateAverageSpeed", Qt::DirectConnection));
  }

  ManualSteadyClock clock;
  std::vector<std::uint64_t> signalled;  // outlives the calculator, which signals as it goes
  // Declared last, so it is destroyed first, while the clock it refers to and the vector its last
  // signal is pushed to still exist.
  ConfigurableSpeedCalculator calculator;
};

TEST_F(ConfigurableSpeedCalculatorTest, WeighsEachSpeedByHowLongItHeldWithinTheMinute) {
  struct Case {
    // Each speed with the time that passes after it, the last one's until the period ends.
    std::vector<std::pair<std::uint64_t, std::chrono::milliseconds>> speeds;
    std::uint64_t average;
  };
  // All cases run on one calculator, and an average is signalled only when it differs from the
  // last signalled value. Each average must therefore differ from what the case before left
  // behind. The first is 1000 * 30000 / 60000 + 3000 * 30000 / 60000 = 500 + 1500.
  const Case cases[] = {
      {{{1000, 30000ms}, {3000, 30000ms}}, 2000},
      {{{6000, 60000ms}}, 6000},
      // Each term is truncated on its own: 59999 ms of 1 byte/s is nothing.
      {{{1, 59999ms}, {120, 1ms}}, 0},
      {{{600, 10000ms}, {0, 20000ms}, {1200, 30000ms}}, 100 + 600},
  };
  for (const Case& item : cases) {
    signalled.clear();
    for (const auto& [speed, held] : item.speeds) {
      receive(speed);
      clock.advance(held);
    }
    endPeriod();
    EXPECT_EQ(signalled, std::vector<std::uint64_t>{item.average});
    // Every period starts afresh: a quiet one only re-signals the latest speed if it differs.
    signalled.clear();
    endPeriod();
    const std::uint64_t latest = item.speeds.back().first;
    EXPECT_EQ(signalled,
              latest == item.average ? std::vector<std::uint64_t>{} : std::vector<std::uint64_t>{latest});
  }
}

TEST_F(ConfigurableSpeedCalculatorTest, TimeBeforeTheFirstSpeedCountsAsNothing) {
  clock.advance(45000ms);
  receive(4000);
  // 4000 held for 15 of the 60 seconds gives 4000 * 15000 / 60000 = 1000.
  clock.advance(15000ms);
  endPeriod();
  EXPECT_EQ(signalled, std::vector<std::uint64_t>{1000});
}

TEST_F(ConfigurableSpeedCalculatorTest, SignalsOnlyAChangedAverageAndAQuietMinuteOnlyOnce) {
  receive(2000);
  clock.advance(60000ms);
  endPeriod();
  receive(2000);
  clock.advance(60000ms);
  endPeriod();  // the same average again
  EXPECT_EQ(signalled, std::vector<std::uint64_t>{2000});

  // Held for half the period, 8000 averages to 4000. The first quiet period then signals the
  // latest speed, 8000, and the second has nothing new to signal.
  receive(8000);
  clock.advance(30000ms);
  endPeriod();
  endPeriod();
  endPeriod();
  EXPECT_EQ(signalled, (std::vector<std::uint64_t>{2000, 4000, 8000}));
}

class TenSecondWindowTest : public ConfigurableSpeedCalculatorTest {
 protected:
  TenSecondWindowTest() : ConfigurableSpeedCalculatorTest(10000ms) {}
};

TEST_F(TenSecondWindowTest, AveragesOverItsOwnPeriod) {
  // Half of a ten-second period gives 500; divided by the default minute it would be 83.
  receive(1000);
  clock.advance(5000ms);
  endPeriod();
  EXPECT_EQ(signalled, std::vector<std::uint64_t>{500});
}

TEST(ConfigurableSpeedCalculator, SignalsZeroWhenDestroyed) {
  std::vector<std::uint64_t> signalled;
  {
    ConfigurableSpeedCalculator calculator(nullptr);
    QObject::connect(&calculator, &ConfigurableSpeedCalculator::speedUpdated,
                     [&](BytesPerSecond speed) { signalled.push_back(speed.value); });
  }
  EXPECT_EQ(signalled, std::vector<std::uint64_t>{0});
}

TEST(ConfigurableSpeedCalculator, ItsTimerSignalsTheAverageEveryPeriod) {
  std::vector<std::uint64_t> signalled;  // outlives the calculator, which signals as it goes
  ConfigurableSpeedCalculator calculator(nullptr, 20ms);
  QObject::connect(&calculator, &ConfigurableSpeedCalculator::speedUpdated,
                   [&](BytesPerSecond speed) { signalled.push_back(speed.value); });
  EXPECT_FALSE(calculator.isRunning());
  calculator.start();
  EXPECT_TRUE(calculator.isRunning());
  calculator.onSpeedUpdated(BytesPerSecond{1000});

  QElapsedTimer waited;
  waited.start();
  // The timer fires only while events are processed here; the two-second bound turns a missing
  // signal into a failure instead of a hang.
  while (signalled.empty() && waited.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  ASSERT_FALSE(signalled.empty());
  // The held time is real, so only the sign is checked: each whole millisecond adds 1000 / 20 =
  // 50.
  EXPECT_GT(signalled.front(), 0u);
}

}  // namespace
}  // namespace lum::http::internals
