#include "prelauncher/launch/launcher_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lum::environment {
namespace {

TEST(LauncherFoldersTest, FollowThePerUserFolder) {
  struct Case {
    const char* perUserFolder;
    const char* install;
  };
  const Case cases[] = {
      {"/home/player/.local/share", "/home/player/.local/share/Programs/Quillmoor Lum/ZODazodezar"},
      {"/data/", "/data/Programs/Quillmoor Lum/ZODazodezar"},
      {"/data//user/../player", "/data/player/Programs/Quillmoor Lum/ZODazodezar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perUserFolder);
    const fundamentals::Optional<LauncherFolders> folders = makeLauncherFolders(c.perUserFolder);
    ASSERT_TRUE(folders.hasValue());
    const QString install = QString::fromUtf8(c.install);
    EXPECT_EQ(folders.value().installDirectory, install);
    EXPECT_EQ(folders.value().configDirectory, install + "/config");
    EXPECT_EQ(folders.value().logsDirectory.string(), (install + "/logs").toStdString());
  }
}

TEST(LauncherFoldersTest, UnknownPerUserFolderGivesNoFoldersRatherThanTheRoot) {
  EXPECT_FALSE(makeLauncherFolders("").hasValue());
}

// The process-wide folders are fixed at their first use, so each case runs in a fresh process.
class ProcessLauncherFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ProcessLauncherFoldersTest, ComeFromTheLocalApplicationDataFolderOnFirstUse) {
  EXPECT_EXIT(
      {
        ::setenv("LOCALAPPDATA", "/tmp/lum-local-app-data", 1);
        const bool ok =
            launcherFoldersAvailable() &&
            launcherInstallDirectory() == "/tmp/lum-local-app-data/Programs/Quillmoor Lum/ZODazodezar" &&
            launcherConfigDirectory() == launcherInstallDirectory() + "/config" &&
            launcherLogsDirectory().string() == launcherInstallDirectory().toStdString() + "/logs";
        // Later changes of the environment no longer matter.
        ::setenv("LOCALAPPDATA", "/elsewhere", 1);
        std::exit(ok && launcherInstallDirectory().startsWith("/tmp/lum-local-app-data/") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ProcessLauncherFoldersTest, AreUnavailableWithoutAPerUserFolder) {
  EXPECT_EXIT(
      {
        for (const char* name : {"LOCALAPPDATA", "XDG_DATA_HOME", "HOME"}) ::unsetenv(name);
        bool ok = !launcherFoldersAvailable();
        try {
          launcherInstallDirectory();
          ok = false;
        } catch (const LauncherFoldersUnavailable&) {
        }
        try {
          launcherLogsDirectory();
          ok = false;
        } catch (const LauncherFoldersUnavailable&) {
        }
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lum::environment
