#include "tests/support/log_capture.h"

#include <Poco/Logger.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace lum::testing {
namespace {

TEST(LogCaptureTest, SeesWhatIsLoggedWhileItLives) {
  auto& logger = Poco::Logger::get("LogCaptureTest");
  LogCapture capture;
  logger.debug("first line");
  EXPECT_TRUE(capture.contains("first line"));
  EXPECT_EQ(capture.lines().at(0).logger, "LogCaptureTest");
  capture.clear();
  EXPECT_FALSE(capture.contains("first line"));
}

// A background thread of the code under test may still be logging when a test's capture ends; it
// must never find the capture's channel freed under it.
TEST(LogCaptureTest, AThreadLoggingWhileCapturesComeAndGoNeverWritesIntoAFreedChannel) {
  auto& logger = Poco::Logger::get("LogCaptureTest.Background");
  std::atomic<bool> stop = false;
  std::thread background([&] {
    while (!stop) logger.information("background line");
  });
  for (int round = 0; round < 500; ++round) {
    LogCapture capture;
    // Each capture lives until the thread has written into it.
    while (!capture.contains("background line")) std::this_thread::yield();
  }
  stop = true;
  background.join();
}

}  // namespace
}  // namespace lum::testing
