#include "prelauncher/installation/launcher_exit_wait.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QThread>
#include <fstream>

#include "foundation/single_instance/named_mutex.h"
#include "prelauncher/launch/launch_test_support.h"
#include "prelauncher/launch/launcher_program_interface.h"
#include "tests/support/log_capture.h"

namespace lum::prelauncher_application::internals {
namespace {

using namespace std::chrono_literals;
namespace fake = prelauncher_testing;

// The mutexes are shared by every process of the user, so a test that needs neither program running
// skips itself while another test holds one of them.
bool familyMutexHeldElsewhere() {
  return single_instance::mutexExists(launcher_interface::launcherMutexName) ||
         single_instance::mutexExists(launcher_interface::updaterMutexName);
}

class LauncherExitWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::clearScratch();
    fake::launcherFolder();
  }

  // Counts the sleeps, so that a wait that ran its course is told from one that ended at once.
  static void countingSleep(std::chrono::nanoseconds) { ++sleeps; }
  static inline int sleeps = 0;

  fake::SteppingClock clock_;
  LauncherExitWait wait_{&clock_, 10ms, 5s, countingSleep};
  testing::LogCapture log_;
};

TEST_F(LauncherExitWaitTest, ContinuesAtOnceWhenNeitherRuns) {
  if (familyMutexHeldElsewhere()) GTEST_SKIP() << "another test holds a launcher family mutex";
  sleeps = 0;
  waitUntilLauncherIsNotRunning(wait_);
  EXPECT_TRUE(log_.contains("Neither ZODazodezar nor DOVazizive are running. Continuing."));
  EXPECT_EQ(sleeps, 0);
}

TEST_F(LauncherExitWaitTest, AnUpdaterThatKeepsRunningEndsTheWaitWithAWarning) {
  fake::RunningFamilyProgram updater(launcher_interface::updaterExecutableName);
  ASSERT_TRUE(updater.ready());
  sleeps = 0;
  waitUntilLauncherIsNotRunning(wait_);

  EXPECT_TRUE(log_.contains(fmt::format("Detected DOVazizive running under PID {}.", updater.pid())));
  EXPECT_TRUE(log_.contains("Waiting up to 5s until neither ZODazodezar nor DOVazizive are running."));
  EXPECT_TRUE(log_.contains("An exception occurred while waiting. Will run ZODazodezar anyway."));
  EXPECT_FALSE(log_.contains("Finished waiting until ZODazodezar and DOVazizive exited."));
  // The stepping clock passes a second per reading: about five checks before the time-out.
  EXPECT_GE(sleeps, 3);
  EXPECT_LE(sleeps, 5);
}

TEST_F(LauncherExitWaitTest, ALauncherKnownOnlyByItsMutexGivesNoPidLine) {
  if (familyMutexHeldElsewhere()) GTEST_SKIP() << "another test holds a launcher family mutex";
  const single_instance::NamedMutex launcher(launcher_interface::launcherMutexName);
  waitUntilLauncherIsNotRunning(wait_);

  EXPECT_TRUE(log_.contains("An exception occurred while waiting. Will run ZODazodezar anyway."));
  EXPECT_FALSE(log_.contains("running under PID"));
}

fake::RunningFamilyProgram* launcherToEnd = nullptr;

// Ends the launcher at the first pause of the wait, then pauses for real.
void endLauncherAndSleep(std::chrono::nanoseconds) {
  if (launcherToEnd != nullptr) launcherToEnd->end();
  launcherToEnd = nullptr;
  QThread::msleep(10);
}

TEST_F(LauncherExitWaitTest, NamesThePidOfALiveLockFileAndWaitsUntilTheLauncherEnds) {
  if (familyMutexHeldElsewhere()) GTEST_SKIP() << "another test holds a launcher family mutex";
  fake::RunningFamilyProgram launcher(launcher_interface::launcherExecutableName);
  ASSERT_TRUE(launcher.ready());
  launcherToEnd = &launcher;

  waitUntilLauncherIsNotRunning({&fundamentals::defaultSteadyClock, 10ms, 5s, endLauncherAndSleep});

  EXPECT_TRUE(log_.contains(fmt::format("Detected ZODazodezar running under PID {}.", launcher.pid())));
  EXPECT_FALSE(log_.contains("Detected DOVazizive running under PID"));
  EXPECT_TRUE(log_.contains("Finished waiting until ZODazodezar and DOVazizive exited."));
  EXPECT_FALSE(log_.contains("An exception occurred while waiting."));
}

TEST_F(LauncherExitWaitTest, AStaleLockFileDoesNotCount) {
  if (familyMutexHeldElsewhere()) GTEST_SKIP() << "another test holds a launcher family mutex";
  const QString locks = fake::launcherFolder() + "/locks";
  QDir().mkpath(locks);
  // The pid of a live process that is not the launcher.
  std::ofstream((locks + "/" + launcher_interface::launcherLockFileName).toStdString()) << ::getppid();

  waitUntilLauncherIsNotRunning(wait_);
  EXPECT_TRUE(log_.contains("Neither ZODazodezar nor DOVazizive are running. Continuing."));
}

}  // namespace
}  // namespace lum::prelauncher_application::internals
