#include "prelauncher/launch/non_initial_launch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <fstream>
#include <ostream>

#include "prelauncher/launch/launch_test_support.h"
#include "prelauncher/launch/launcher_folders.h"
#include "tests/support/log_capture.h"

namespace lum::prelauncher_application::internals {
namespace {

namespace fake = prelauncher_testing;

struct FileCase {
  const char* name;
  std::string content;
  bool nonInitial;
  // A fragment of the line that explains the answer.
  std::string logged;
};

// Names the case in test listings.
void PrintTo(const FileCase& testCase, std::ostream* out) { *out << testCase.name; }

class NonInitialLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::clearScratch();
    fake::launcherFolder();
    QDir().mkpath(environment::launcherConfigDirectory());
    path_ = prelauncher::nonInitialLaunchFilePath();
  }

  std::string path_;
  configuration::LauncherConfiguration configuration_ = fake::makeConfiguration();
  testing::LogCapture log_;
};

class NonInitialLaunchFileTest : public NonInitialLaunchTest,
                                 public ::testing::WithParamInterface<FileCase> {};

TEST_P(NonInitialLaunchFileTest, AnswersForThisGameAndPlatformAndDeletesTheFile) {
  std::ofstream(path_) << GetParam().content;
  EXPECT_EQ(isNonInitialGameLaunch(configuration_), GetParam().nonInitial);
  EXPECT_TRUE(log_.contains(GetParam().logged)) << GetParam().logged;
  EXPECT_TRUE(log_.contains("Executing 'Non-initial launch cleanup'."));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path_)));
}

INSTANTIATE_TEST_SUITE_P(
    Contents, NonInitialLaunchFileTest,
    ::testing::Values(
        FileCase{"ThisGame", R"({"gameId": "game-1", "platform": "steam", "other": 1})", true,
                 "Retrieved game 'game-1' on platform 'steam' from the non-initial launch file."},
        FileCase{
            "OtherCapitals", R"({"gameId": "GAME-1", "platform": "steam"})", false,
            "Ignoring stale non-initial launch file: expected game 'game-1' on platform 'steam', got game "
            "'GAME-1' on platform 'steam'."},
        FileCase{"OtherPlatform", R"({"gameId": "game-1", "platform": "epic"})", false,
                 "got game 'game-1' on platform 'epic'."},
        FileCase{"NoPlatform", R"({"gameId": "game-1"})", false,
                 R"(Failed to locate JSON field 'platform'. Non-initial launch file: {"gameId":"game-1"})"},
        FileCase{"EmptyPlatform", R"({"gameId": "game-1", "platform": ""})", false,
                 "Supported platform value cannot be empty"},
        FileCase{"NullGame", R"({"gameId": null, "platform": "steam"})", false,
                 "The value of the field 'gameId' cannot be converted to requested type "},
        FileCase{"NotJson", "gameId=game-1", false, "Failed to deserialize JSON file '"},
        FileCase{"NotAnObject", R"(["game-1", "steam"])", false, "Failed to deserialize JSON file '"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NonInitialLaunchTest, NoFileIsNoNonInitialLaunch) {
  EXPECT_FALSE(isNonInitialGameLaunch(configuration_));
  EXPECT_TRUE(log_.contains("Executing 'Non-initial launch cleanup'."));
  EXPECT_FALSE(log_.contains("Error while checking for non-initial game launch"));
}

TEST_F(NonInitialLaunchTest, ThePathIsInTheLaunchersConfigFolder) {
  EXPECT_EQ(path_, environment::launcherConfigDirectory().toStdString() + "/non-initial-launch.json");
}

TEST_F(NonInitialLaunchTest, CleanUpForgetsWhatWasRead) {
  std::ofstream(path_) << R"({"gameId": "game-1", "platform": "steam"})";
  prelauncher::NonInitialLaunchFile file(path_);
  ASSERT_TRUE(file.read().hasValue());
  ASSERT_TRUE(file.gameId().hasValue());

  cleanUpNonInitialLaunchFile(file);
  EXPECT_FALSE(file.gameId().hasValue());
  EXPECT_FALSE(file.platform().hasValue());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path_)));
}

}  // namespace
}  // namespace lum::prelauncher_application::internals
