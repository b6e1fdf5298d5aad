/*
 * Overfills a ring and checks which lines are left and in what order.
 */
#include "foundation/logging/recent_memory_buffer_channel.h"

#include <gtest/gtest.h>

#include <string>

namespace lum::service_library {
namespace {

TEST(RecentMemoryBufferChannelTest, KeepsTheLast49Lines) {
  Poco::AutoPtr<RecentMemoryBufferChannel> ring(new RecentMemoryBufferChannel());
  for (int index = 1; index <= 60; ++index) {
    ring->log(Poco::Message("test", "line " + std::to_string(index), Poco::Message::PRIO_INFORMATION));
  }
  const auto lines = ring->lines();
  ASSERT_EQ(lines.size(), 49u);
  EXPECT_EQ(lines.front(), "line 12");
  EXPECT_EQ(lines.back(), "line 60");
}

}  // namespace
}  // namespace lum::service_library
