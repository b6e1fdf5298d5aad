/*
 * Starts small shell scripts in place of the game and checks what launchGame and
 * launchGameDirectly return, log and pass on. The fixture empties the scratch folder and releases
 * the one-start claim before each test. A test then writes the programs that shall be startable,
 * launches, and polls for the record the script leaves, because a detached start does not wait for
 * the script to run. A program that was not written stands for a game that cannot start.
 */
#include "prelauncher/launch/game_launch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <stdexcept>

#include "prelauncher/launch/direct_game_launch.h"
#include "prelauncher/launch/launch_test_support.h"
#include "tests/support/log_capture.h"

namespace lum::prelauncher {
namespace {

namespace fake = prelauncher_testing;
using prelauncher_application::Options;
using prelauncher_application::internals::launchGameDirectly;

class GameLaunchTest : public ::testing::Test {
 protected:
  // The clearing comes first because it deletes the game folder too and gives back the claim; with
  // a claim left by an earlier test in the same process, launchGame would start nothing.
  void SetUp() override {
    fake::clearScratch();
    game_ = fake::gameFolder();
    folder_ = QString::fromStdString(game_.string());
    QDir().mkpath(folder_ + "/bin");
  }

  file_system::Path game_{"/"};
  QString folder_;
  configuration::LauncherConfiguration configuration_ = fake::makeConfiguration();
  testing::LogCapture log_;
};

TEST_F(GameLaunchTest, StartsTheExecutableBelowTheGameFolderInItsOwnFolder) {
  fake::writeFakeProgram(folder_ + "/bin/other.exe");
  const GameLaunchResult pid =
      launchGame(game_, configuration_.executables.at("other"), {"-windowed", "--language=de"});

  ASSERT_TRUE(pid.hasValue());
  const auto record = fake::waitForRecord(folder_ + "/bin/other.exe");
  ASSERT_TRUE(record.hasValue());
  EXPECT_EQ(record.value().arguments, (QStringList{"-windowed", "--language=de"}));
  EXPECT_EQ(record.value().workingFolder, folder_ + "/bin");
  EXPECT_TRUE(log_.contains(fmt::format("The game was launched under PID {}.", pid.value())));
  EXPECT_TRUE(internals::gameOrLauncherStarted());
}

TEST_F(GameLaunchTest, UsesAnAbsoluteExecutableFolderAsItIs) {
  const QString elsewhere = fake::scratchRoot() + "/elsewhere";
  QDir().mkpath(elsewhere);
  fake::writeFakeProgram(elsewhere + "/game.exe");
  // The folder is absolute and lies beside the game folder, so looking for it below the game
  // folder would find no program and the launch would fail.
  const configuration::Executable executable{file_system::Path(elsewhere.toStdString()), "game.exe"};

  ASSERT_TRUE(launchGame(game_, executable, {}).hasValue());
  const auto record = fake::waitForRecord(elsewhere + "/game.exe");
  ASSERT_TRUE(record.hasValue());
  EXPECT_EQ(record.value().workingFolder, elsewhere);
}

TEST_F(GameLaunchTest, AGameThatCannotStartGivesNoPid) {
  EXPECT_FALSE(launchGame(game_, configuration_.executables.at("default"), {}).hasValue());
  EXPECT_TRUE(log_.contains("Failed to launch game!"));
}

TEST_F(GameLaunchTest, TheLoggedArgumentsHideSecrets) {
  fake::writeFakeProgram(folder_ + "/game.exe");
  launchGame(game_, configuration_.executables.at("default"), {"--password=correcthorsebattery", "-x"});
  EXPECT_FALSE(log_.contains("correcthorsebattery"));
  // The "/./" comes from the folder "." of the "default" entry. The expected text stops at the
  // opening quote, which leaves open how the hidden argument is shown.
  EXPECT_TRUE(
      log_.contains("Game launching (exec: " + folder_.toStdString() + "/./game.exe) with arguments: '"));
}

TEST_F(GameLaunchTest, DirectLaunchStartsTheFallbackOptionWithTheForwardedArguments) {
  fake::writeFakeProgram(folder_ + "/bin/other.exe");
  Options options;
  options.fallback = QString("other");
  options.forwardedArguments = QStringList{"-foo", "bar"};

  EXPECT_TRUE(launchGameDirectly(game_, configuration_, options));
  const auto record = fake::waitForRecord(folder_ + "/bin/other.exe");
  ASSERT_TRUE(record.hasValue());
  EXPECT_EQ(record.value().arguments, (QStringList{"-foo", "bar"}));
}

TEST_F(GameLaunchTest, AnUnknownFallbackOptionFallsBackToTheConfiguredExecutable) {
  fake::writeFakeProgram(folder_ + "/game.exe");
  Options options;
  // "ultimate" is no key of the configuration, so the configured fallback "default" is taken and
  // game.exe runs.
  options.fallback = QString("ultimate");

  EXPECT_TRUE(launchGameDirectly(game_, configuration_, options));
  EXPECT_TRUE(fake::waitForRecord(folder_ + "/game.exe").hasValue());
  EXPECT_TRUE(log_.contains("Failed to adapt arguments before directly starting the game. Error: "));
}

TEST_F(GameLaunchTest, AFailedStartIsNotRetried) {
  // The configured fallback can start here, so a second try with it would succeed and turn the
  // result into true.
  fake::writeFakeProgram(folder_ + "/game.exe");
  Options options;
  options.fallback = QString("other");  // bin/other.exe does not exist

  EXPECT_FALSE(launchGameDirectly(game_, configuration_, options));
  EXPECT_EQ(log_.count("Requested to launch the game."), 1u);
  EXPECT_FALSE(fake::readRecord(folder_ + "/game.exe").hasValue());
}

// One start per process: the first to claim it, the pass or a crash on any thread, is the only one.
TEST_F(GameLaunchTest, AFailedStartGivesTheClaimBackAndAStartedGameIsNotStartedAgain) {
  const configuration::Executable& missing = configuration_.executables.at("default");
  EXPECT_FALSE(launchGame(game_, missing, {}).hasValue());
  EXPECT_FALSE(internals::gameOrLauncherStarted());

  fake::writeFakeProgram(folder_ + "/bin/other.exe");
  ASSERT_TRUE(launchGame(game_, configuration_.executables.at("other"), {"first"}).hasValue());
  ASSERT_TRUE(fake::waitForRecord(folder_ + "/bin/other.exe").hasValue());
  // game.exe exists now, so the empty result that follows comes from the claim the first game
  // holds, not from a missing program.
  fake::writeFakeProgram(folder_ + "/game.exe");
  EXPECT_FALSE(launchGame(game_, configuration_.executables.at("default"), {}).hasValue());
  EXPECT_TRUE(
      log_.contains("The game or ZODazodezar was already started in this run, the game is not started again."));
  // The refused launch must not release a claim it never got; the one taken for bin/other.exe
  // still stands.
  EXPECT_FALSE(internals::claimGameOrLauncherStart());
}

TEST_F(GameLaunchTest, WithNeitherKeyKnownTheDirectLaunchThrows) {
  // Changes only this test's copy of the configuration. Neither "ultimate" nor "missing" is a key
  // now, and the lookup error reaches the caller.
  configuration_.fallback = "missing";
  Options options;
  options.fallback = QString("ultimate");
  EXPECT_THROW(launchGameDirectly(game_, configuration_, options), std::out_of_range);
}

}  // namespace
}  // namespace lum::prelauncher
