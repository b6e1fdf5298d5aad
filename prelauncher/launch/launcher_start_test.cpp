#include "prelauncher/launch/launcher_start.h"

#include <gtest/gtest.h>

#include <ostream>

#include "prelauncher/launch/game_launch.h"
#include "prelauncher/launch/launch_test_support.h"
#include "prelauncher/launch/launcher_verification.h"
#include "tests/support/log_capture.h"

namespace lum::prelauncher_application::internals {
namespace {

using namespace std::chrono_literals;
namespace fake = prelauncher_testing;

struct ArgumentsCase {
  const char* name;
  bool launcherExisted;
  bool nonInitialLaunch;
  const char* fallback;
  QStringList expected;
};

// Names the case in test listings.
void PrintTo(const ArgumentsCase& testCase, std::ostream* out) { *out << testCase.name; }

class LauncherArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(LauncherArgumentsTest, BuildsTheArgumentsInTheirOrder) {
  const ArgumentsCase& testCase = GetParam();
  Options options;
  options.forwardedArguments = QStringList{"-foo", "--launcher-skipintro"};
  if (testCase.fallback != nullptr) options.fallback = QString(testCase.fallback);

  const QStringList arguments =
      buildLauncherArguments(file_system::Path("/games/g"), testCase.launcherExisted,
                             testCase.nonInitialLaunch, options, "session-1");
  QStringList expected{"--launcher-game-directory=/games/g", "--launcher-session-identifier=session-1"};
  expected << testCase.expected << "-foo"
           << "--launcher-skipintro";
  EXPECT_EQ(arguments, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, LauncherArgumentsTest,
    ::testing::Values(ArgumentsCase{"Plain", true, false, nullptr, {}},
                      ArgumentsCase{"FirstLaunch", false, false, nullptr, {"--launcher-first-launch"}},
                      ArgumentsCase{"Headless", true, true, nullptr, {"--launcher-headless"}},
                      ArgumentsCase{"Everything",
                                    false,
                                    true,
                                    "ultimate",
                                    {"--launcher-first-launch", "--launcher-headless",
                                     "--launcher-fallback=ultimate"}}),
    [](const auto& info) { return std::string(info.param.name); });

class LauncherStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::clearScratch();
    launcher_ = fake::launcherFolder() + "/ZODazodezar.exe";
    game_ = fake::gameFolder();
    gameProgram_ = QString::fromStdString(game_.string()) + "/game.exe";
    fake::writeFakeProgram(gameProgram_);
  }

  QString launcher_;
  file_system::Path game_{"/"};
  QString gameProgram_;
  configuration::LauncherConfiguration configuration_ = fake::makeConfiguration();
  testing::LogCapture log_;
};

TEST_F(LauncherStartTest, StartsTheLauncherDetachedInItsFolder) {
  fake::writeFakeProgram(launcher_);
  Options options;
  options.forwardedArguments = QStringList{"-foo"};

  EXPECT_TRUE(startLauncher(options, game_, configuration_, true, false, "session-1"));
  const auto record = fake::waitForRecord(launcher_);
  ASSERT_TRUE(record.hasValue());
  EXPECT_EQ(record.value().arguments,
            (QStringList{"--launcher-game-directory=" + QString::fromStdString(game_.string()),
                         "--launcher-session-identifier=session-1", "--launcher-first-launch",
                         "--launcher-headless", "-foo"}));
  EXPECT_EQ(record.value().workingFolder, fake::launcherFolder());
  EXPECT_TRUE(log_.contains("Will run ZODazodezar in headless mode."));
  EXPECT_TRUE(log_.contains("Successfully ran ZODazodezar with PID "));
  EXPECT_TRUE(prelauncher::internals::gameOrLauncherStarted());
  EXPECT_FALSE(fake::readRecord(gameProgram_).hasValue());
}

TEST_F(LauncherStartTest, ALauncherThatCannotStartFallsBackToTheGame) {
  EXPECT_FALSE(startLauncher(Options{}, game_, configuration_, false, true, "session-1"));
  EXPECT_TRUE(log_.contains("Failed to run ZODazodezar! Falling back to launching the game."));
  EXPECT_TRUE(fake::waitForRecord(gameProgram_).hasValue());
}

TEST_F(LauncherStartTest, AFailedVerificationFallsBackToTheGame) {
  fake::writeFakeProgram(launcher_, "exit 2");
  EXPECT_FALSE(verifyLauncherOrLaunchGame(Options{}, game_, configuration_, {1000ms, 1000ms}));
  EXPECT_TRUE(log_.contains("ZODazodezar verification failed. Falling back to launching the game. "));
  EXPECT_TRUE(log_.contains("ZODazodezar command returned error: 2."));
  EXPECT_TRUE(fake::waitForRecord(gameProgram_).hasValue());
}

TEST_F(LauncherStartTest, ASuccessfulVerificationStartsNothingElse) {
  fake::writeFakeProgram(launcher_);
  EXPECT_TRUE(verifyLauncherOrLaunchGame(Options{}, game_, configuration_, {1000ms, 1000ms}));
  EXPECT_FALSE(fake::readRecord(gameProgram_).hasValue());
}

}  // namespace
}  // namespace lum::prelauncher_application::internals
