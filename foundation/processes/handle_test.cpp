/*
 * Checks closeHandle against real pipe descriptors: what happens to the caller's variable, to the
 * descriptor itself and to the log. The log capture is set up before the call under test, so that
 * it sees what that call writes.
 */
#include "foundation/processes/handle.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/log_capture.h"

namespace lum::process_launching {
namespace {

TEST(CloseHandleTest, InvalidHandleIsLeftAloneSilently) {
  testing::LogCapture capture;
  NativeHandle handle = invalidHandleValue;
  closeHandle(handle);
  EXPECT_EQ(handle, invalidHandleValue);
  EXPECT_TRUE(capture.lines().empty());
}

TEST(CloseHandleTest, ClosesAndInvalidates) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ::close(pipeEnds[1]);
  NativeHandle handle = pipeEnds[0];
  testing::LogCapture capture;
  closeHandle(handle);
  EXPECT_EQ(handle, invalidHandleValue);
  // pipeEnds[0] still holds the old number, so fcntl failing on it shows that the descriptor
  // really was closed.
  EXPECT_EQ(::fcntl(pipeEnds[0], F_GETFD), -1);
  EXPECT_TRUE(capture.lines().empty());
}

TEST(CloseHandleTest, FailureIsLoggedAndTheHandleStillInvalidated) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  NativeHandle handle = pipeEnds[0];  // already closed
  testing::LogCapture capture;

  // Closing a descriptor that is already closed fails with EBADF.
  closeHandle(handle);
  EXPECT_EQ(handle, invalidHandleValue);
  EXPECT_TRUE(capture.contains(fmt::format("Failed to close handle: error {}.", EBADF)))
      << ::testing::PrintToString(capture.texts());
}

}  // namespace
}  // namespace lum::process_launching
