#include "http/bandwidth/byte_speed_calculator.h"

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

void calculateOnTimer(ByteSpeedCalculator& calculator) {
  ASSERT_TRUE(QMetaObject::invokeMethod(&calculator, "onCalculateSpeed", Qt::DirectConnection));
}

class ByteSpeedCalculatorTest : public ::testing::Test {
 protected:
  ByteSpeedCalculatorTest() {
    // The timer only marks the calculator as measuring: no event loop runs, so it never fires.
    calculator.start(1000ms);
    // The first calculation measures from time zero of the steady clock: a speed of about nothing.
    calculator.calculateSpeed();
  }

  // Counts `bytes` over `elapsed` and calculates.
  std::uint64_t measure(std::uint64_t bytes, std::chrono::nanoseconds elapsed) {
    calculator.addBytes(bytes);
    clock.advance(elapsed);
    return calculator.calculateSpeed().value;
  }

  // Records every speed signalled from now on, the last one from the calculator's destruction included.
  void recordSpeeds() {
    QObject::connect(&calculator, &ByteSpeedCalculator::speedUpdated,
                     [this](BytesPerSecond speed) { speeds.push_back(speed.value); });
  }

  ManualSteadyClock clock;
  std::vector<std::uint64_t> speeds;
  ByteSpeedCalculator calculator{nullptr, clock};
};

TEST_F(ByteSpeedCalculatorTest, AveragesTheNewestSpeedWithTheFiveBeforeAlwaysOverSix) {
  // 6000 bytes each second: the ring fills up from the first near-zero speed and the average climbs
  // in sixths until every entry holds 6000.
  const std::uint64_t expected[] = {1000, 2000, 3000, 4000, 5000, 6000, 6000};
  for (std::uint64_t average : expected) EXPECT_EQ(measure(6000, 1000ms), average);
}

TEST_F(ByteSpeedCalculatorTest, SpeedIsTheCountedBytesOverTheTimeSinceTheLastCalculation) {
  struct Case {
    std::vector<std::uint64_t> counts;
    std::chrono::milliseconds elapsed;
    std::uint64_t average;
  };
  const Case cases[] = {
      {{600, 400}, 1000ms, 1000 / 6},       // several counts in a second add up
      {{3000}, 500ms, (6000 + 1000) / 6},   // half a second doubles the rate
      {{}, 2000ms, (6000 + 1000) / 6},      // nothing counted gives a speed of 0
      {{1}, 3ms, (333 + 6000 + 1000) / 6},  // truncated, not rounded
  };
  for (const Case& item : cases) {
    for (std::uint64_t count : item.counts) calculator.addBytes(count);
    clock.advance(item.elapsed);
    EXPECT_EQ(calculator.calculateSpeed().value, item.average);
  }
}

TEST_F(ByteSpeedCalculatorTest, TwoCalculationsInOneMillisecondKeepTheAverageAndDropTheBytesBetween) {
  const std::uint64_t average = measure(6000, 1000ms);
  EXPECT_EQ(measure(50000, 999us), average);
  // The 50000 bytes are gone: the next second measures only what was counted since.
  EXPECT_EQ(measure(0, 1000ms), average);
}

TEST_F(ByteSpeedCalculatorTest, SignalsOnlyAChangedAverage) {
  recordSpeeds();
  calculator.addBytes(6000);
  clock.advance(1000ms);
  calculateOnTimer(calculator);
  clock.advance(1000ms);
  calculateOnTimer(calculator);  // a speed of 0 keeps the average at 1000
  calculator.addBytes(6000);
  clock.advance(1000ms);
  calculateOnTimer(calculator);
  EXPECT_EQ(speeds, (std::vector<std::uint64_t>{1000, 2000}));
}

TEST_F(ByteSpeedCalculatorTest, IgnoresBytesWhileStoppedAndForgetsEverythingOnReset) {
  measure(6000, 1000ms);
  recordSpeeds();
  calculator.reset();
  EXPECT_FALSE(calculator.isRunning());
  EXPECT_TRUE(speeds.empty());

  calculator.addBytes(1000000);
  calculator.start(1000ms);
  // An empty ring again: measured from time zero, and the ignored bytes never count.
  EXPECT_EQ(measure(0, 1000ms), 0u);
  EXPECT_EQ(measure(6000, 1000ms), 1000u);
}

TEST(ByteSpeedCalculator, SignalsZeroWhenDestroyed) {
  std::vector<std::uint64_t> speeds;
  {
    ByteSpeedCalculator calculator(nullptr);
    QObject::connect(&calculator, &ByteSpeedCalculator::speedUpdated,
                     [&](BytesPerSecond speed) { speeds.push_back(speed.value); });
  }
  EXPECT_EQ(speeds, (std::vector<std::uint64_t>{0}));
}

TEST(ByteSpeedCalculator, ItsTimerSignalsTheSpeedOfTheCountedBytes) {
  std::vector<std::uint64_t> speeds;  // outlives the calculator, which signals as it goes
  ByteSpeedCalculator calculator(nullptr);
  QObject::connect(&calculator, &ByteSpeedCalculator::speedUpdated,
                   [&](BytesPerSecond speed) { speeds.push_back(speed.value); });
  calculator.start(10ms);
  calculator.start(1000ms);  // already running: left alone
  EXPECT_TRUE(calculator.isRunning());
  calculator.addBytes(100000000);

  QElapsedTimer waited;
  waited.start();
  // Well before the second it would take had the second start restarted the timer.
  while (speeds.empty() && waited.elapsed() < 500) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  ASSERT_FALSE(speeds.empty());
  EXPECT_GT(speeds.front(), 0u);
}

}  // namespace
}  // namespace lum::http::internals
