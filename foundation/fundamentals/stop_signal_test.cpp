#include "foundation/fundamentals/stop_signal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace lum::fundamentals {
namespace {

using namespace std::chrono_literals;

TEST(StopSignalTest, AWaitWithoutStopLastsItsIntervalAndSaysNotStopped) {
  StopSignal signal;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(signal.waitFor(20ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
  EXPECT_FALSE(signal.isStopped());
}

TEST(StopSignalTest, StopEndsAWaitThatHasBegun) {
  StopSignal signal;
  std::promise<void> waiting;
  // An hour-long wait returns only because of stop().
  auto waiter = std::async(std::launch::async, [&] {
    waiting.set_value();
    return signal.waitFor(std::chrono::hours(1));
  });
  waiting.get_future().wait();
  signal.stop();
  EXPECT_TRUE(waiter.get());
  EXPECT_TRUE(signal.isStopped());
}

TEST(StopSignalTest, AWaitAfterStopReturnsAtOnce) {
  StopSignal signal;
  signal.stop();
  EXPECT_TRUE(signal.waitFor(std::chrono::hours(1)));
}

}  // namespace
}  // namespace lum::fundamentals
