#include "prelauncher/launch/launcher_instances.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdlib>

#include "foundation/single_instance/named_mutex.h"
#include "prelauncher/launch/launcher_folders.h"
#include "prelauncher/launch/launcher_program_interface.h"
#include "tests/support/temporary_user_folders.h"

namespace lum::instance {
namespace {

// Runs in a fresh process (the launcher's folders are fixed at first use): a program named like the
// launcher, writing its lock file into the launcher's "locks" folder, is detected as the launcher and
// not as the updater.
int detectLauncherByItsLockFile() {
  const lum::testing::TemporaryUserFolders folders;
  const std::string locks = getLocksDirectory();
  if (QString::fromStdString(locks) != environment::launcherInstallDirectory() + "/locks") return 1;

  const QString program =
      QString::fromStdString(folders.perUser()) + "/" + launcher_interface::launcherExecutableName;
  if (!QDir().mkpath(QString::fromStdString(locks)) ||
      !QFile::copy(QString::fromUtf8(LUM_INSTANCE_TEST_PROGRAM), program)) {
    return 2;
  }
  const QString lockFile = QString::fromStdString(locks) + "/" + launcher_interface::launcherLockFileName;
  QProcess launcher;
  launcher.start(program, {"--lock-file", lockFile});
  if (!launcher.waitForReadyRead(10000)) return 3;
  if (!LauncherInstance::instance().isRunning()) return 4;
  // Another test may hold the real updater mutex at the same time; only the lock file is ours.
  const bool updaterMutexHeld = single_instance::mutexExists(launcher_interface::updaterMutexName);
  if (!updaterMutexHeld && UpdaterInstance::instance().isRunning()) return 5;

  launcher.kill();
  if (!launcher.waitForFinished(10000)) return 6;
  const bool launcherMutexHeld = single_instance::mutexExists(launcher_interface::launcherMutexName);
  if (!launcherMutexHeld && LauncherInstance::instance().isRunning()) return 7;
  return 0;
}

TEST(LauncherInstancesTest, DetectTheLauncherInItsLockFolder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(detectLauncherByItsLockFile()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lum::instance
