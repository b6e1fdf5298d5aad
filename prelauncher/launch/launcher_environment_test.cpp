/*
 * Checks the environment name with and without an update channel, and the user agent text for
 * given systems and for the one the tests run on.
 */
#include "prelauncher/launch/launcher_environment.h"

#include <gtest/gtest.h>

#include "prelauncher/launch/user_agent.h"

namespace lum::environment {
namespace {

TEST(LauncherEnvironmentTest, EnvironmentNameIsTheUpdateChannelOrMaster) {
  EXPECT_EQ(LauncherEnvironment({}).environmentName(), "master");
  EXPECT_EQ(LauncherEnvironment(fundamentals::Optional<std::string>("beta")).environmentName(), "beta");
}

TEST(UserAgentTest, NamesVersionApplicationAndSystem) {
  using fundamentals::OperatingSystem;
  using fundamentals::OsBitness;
  // Passing in the system and bitness keeps the expected text independent of the machine;
  // makeUserAgent with one argument finds them out itself.
  EXPECT_EQ(internals::makeUserAgent("RADeveveveroru", OperatingSystem::win10, OsBitness::bits64),
            "ZODazodezar/4.2.0.4 (RADeveveveroru) (win10 64-bit)");
  EXPECT_EQ(internals::makeUserAgent("Other", OperatingSystem::macOSBigSur, OsBitness::bits32),
            "ZODazodezar/4.2.0.4 (Other) (macOS Big Sur 32-bit)");
  // Linux is no system the launcher family knows.
  EXPECT_EQ(makeUserAgent("RADeveveveroru"), "ZODazodezar/4.2.0.4 (RADeveveveroru) (unsupported 64-bit)");
}

}  // namespace
}  // namespace lum::environment
