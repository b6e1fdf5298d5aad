/*
 * Builds a ThreadedHttpClient with the "HttpTraffic" channel registered and checks that its speed
 * calculators run at once and that a reported speed reaches the log. The speed is emitted by hand
 * instead of measured from traffic, so the expected text is exact.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/fundamentals/pause_signal.h"
#include "http/bandwidth/byte_speed_calculator.h"
#include "http/bandwidth/configurable_speed_calculator.h"
#include "http/clients/threaded_http_client.h"
#include "http/transport/request_queue_processor.h"
#include "http/transport/request_queue_processor_test_support.h"
#include "http/values/manual_steady_clock_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/registered_channels.h"

namespace lum::http::internals {
namespace {

using namespace std::chrono_literals;

// With "HttpTraffic" configured at information level, the Normal processor's average speed is logged.
TEST(ThreadedHttpClientTrafficTest, TheNormalProcessorsAverageSpeedIsMeasuredAndLogged) {
  lum::testing::useTestClientSettings();
  lum::testing::RegisteredChannels channel({"HttpTraffic"});
  http::testing::ManualSteadyClock clock;
  fundamentals::PauseSignal pause;
  lum::testing::LogCapture capture;
  ThreadedHttpClient client(clock, {}, 0, {}, pause, {}, 1, {10ms, 20ms, 20ms});

  EXPECT_TRUE(client.normalPair().processor.speedCalculator().isRunning());
  auto* calculator = client.findChild<ConfigurableSpeedCalculator*>();
  ASSERT_NE(calculator, nullptr);
  EXPECT_TRUE(calculator->isRunning());

  // Drops what construction logged, so only the emit below can satisfy the check.
  capture.clear();
  // The log is read right after the emit, so the client must handle the signal synchronously,
  // without an event loop.
  emit calculator->speedUpdated(BytesPerSecond{2048});
  EXPECT_TRUE(capture.contains("Normal processor average speed 2048 bytes/s."));
}

}  // namespace
}  // namespace lum::http::internals
