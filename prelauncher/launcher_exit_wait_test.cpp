#include "prelauncher/launcher_exit_wait.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <fstream>

#include "foundation/single_instance/named_mutex.h"
#include "prelauncher/launch_test_support.h"
#include "prelauncher/launcher_program_interface.h"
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

TEST_F(LauncherExitWaitTest, ALauncherThatKeepsRunningEndsTheWaitWithAWarning) {
  if (single_instance::mutexExists(launcher_interface::updaterMutexName)) {
    GTEST_SKIP() << "another test holds the updater mutex";
  }
  // Detected through its mutex alone: no lock file, so no pid line.
  const single_instance::NamedMutex updater(launcher_interface::updaterMutexName);
  sleeps = 0;
  waitUntilLauncherIsNotRunning(wait_);

  EXPECT_TRUE(log_.contains("Waiting up to 5s until neither ZODazodezar nor DOVazizive are running."));
  EXPECT_TRUE(log_.contains("An exception occurred while waiting. Will run ZODazodezar anyway."));
  EXPECT_FALSE(log_.contains("Finished waiting until ZODazodezar and DOVazizive exited."));
  EXPECT_FALSE(log_.contains("running under PID"));
  // The stepping clock passes a second per reading: about five checks before the time-out.
  EXPECT_GE(sleeps, 3);
  EXPECT_LE(sleeps, 5);
}

// A program that looks like the launcher: its lock file names it; closing its input ends it.
class RunningLauncher {
 public:
  RunningLauncher() {
    const QString locks = fake::launcherFolder() + "/locks";
    QDir().mkpath(locks);
    const QString program = fake::scratchRoot() + "/" + launcher_interface::launcherExecutableName;
    QFile::copy(QString::fromUtf8(LUM_INSTANCE_TEST_PROGRAM), program);
    process_.start(program, {"--lock-file", locks + "/" + launcher_interface::launcherLockFileName});
    ready_ = process_.waitForReadyRead(10000);
  }
  ~RunningLauncher() {
    process_.closeWriteChannel();
    process_.waitForFinished(10000);
  }

  bool ready() const { return ready_; }
  qint64 pid() const { return process_.processId(); }
  void end() { process_.closeWriteChannel(); }

 private:
  QProcess process_;
  bool ready_ = false;
};

RunningLauncher* launcherToEnd = nullptr;

// Ends the launcher at the first pause of the wait, then pauses for real.
void endLauncherAndSleep(std::chrono::nanoseconds) {
  if (launcherToEnd != nullptr) launcherToEnd->end();
  launcherToEnd = nullptr;
  QThread::msleep(10);
}

TEST_F(LauncherExitWaitTest, NamesThePidOfALiveLockFileAndWaitsUntilTheLauncherEnds) {
  if (familyMutexHeldElsewhere()) GTEST_SKIP() << "another test holds a launcher family mutex";
  RunningLauncher launcher;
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
