/*
 * Checks the lookup by exact name and the wholesale replacement through the public functions. The
 * registry is shared by the whole process, so the fixture empties it after each test.
 */
#include "foundation/logging/channel_registry.h"

#include <gtest/gtest.h>

namespace lum::service_library {
namespace {

class ChannelRegistryTest : public ::testing::Test {
 protected:
  ~ChannelRegistryTest() override { replaceRegisteredChannels({}); }
};

TEST_F(ChannelRegistryTest, FindsExactNamesAndTheFirstOfDuplicates) {
  replaceRegisteredChannels({{"Timer", 6, true}, {"HttpTraffic", 7, true}, {"Timer", 8, true}});

  RegisteredChannel found;
  ASSERT_TRUE(findRegisteredChannel("Timer", found));
  EXPECT_EQ(found, (RegisteredChannel{"Timer", 6, true}));
  ASSERT_TRUE(findRegisteredChannel("HttpTraffic", found));
  EXPECT_EQ(found, (RegisteredChannel{"HttpTraffic", 7, true}));

  // These differ from the registered names by case or by a missing or extra letter, or are empty.
  for (const char* absent : {"timer", "Time", "Timers", "", "HTTPTRAFFIC"}) {
    // Values that no registered channel has, so a write to the output on a failed lookup would
    // show.
    RegisteredChannel untouched{"keep", 1, false};
    EXPECT_FALSE(isChannelRegistered(absent)) << absent;
    EXPECT_FALSE(findRegisteredChannel(absent, untouched)) << absent;
    EXPECT_EQ(untouched, (RegisteredChannel{"keep", 1, false}));
  }
}

TEST_F(ChannelRegistryTest, ReplacingDropsTheOldChannels) {
  replaceRegisteredChannels({{"Timer", 6, true}});
  replaceRegisteredChannels({{"Database", 3, true}});
  EXPECT_FALSE(isChannelRegistered("Timer"));
  EXPECT_TRUE(isChannelRegistered("Database"));
  EXPECT_EQ(registeredChannels(), (std::vector<RegisteredChannel>{{"Database", 3, true}}));
}

}  // namespace
}  // namespace lum::service_library
