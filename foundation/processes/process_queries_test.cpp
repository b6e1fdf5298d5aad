/*
 * Runs the process queries against real processes: the test itself, children started from copies
 * of the idle program, a forked zombie and pid 1. Copying the program lets a test choose the
 * image's name and folder, and delete the file without touching the original. The children block
 * on their standard input, so they stay alive until a test ends them.
 */
#include "foundation/processes/process_queries.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <climits>
#include <fstream>
#include <thread>

#include "foundation/processes/process_error.h"

namespace lum::process_launching {
namespace {

// A copy of the idle program under `name`, started; it runs until stop() or kill().
class IdleChild {
 public:
  // The start is awaited, so pid() is usable once the constructor returns. Failures use EXPECT
  // because gtest's ASSERT macros return a value-less result, which a constructor does not allow.
  IdleChild(const QString& folder, const QString& name) : path_(QDir(folder).filePath(name)) {
    QDir().mkpath(folder);
    EXPECT_TRUE(QFile::copy(QString::fromUtf8(LUM_IDLE_TEST_PROGRAM), path_));
    process_.start(path_, QStringList());
    EXPECT_TRUE(process_.waitForStarted(10000)) << process_.errorString().toStdString();
  }
  ~IdleChild() {
    if (process_.state() != QProcess::NotRunning) kill();
  }

  Pid pid() const { return static_cast<Pid>(process_.processId()); }
  std::string path() const { return path_.toStdString(); }
  void stop() {
    // Closing the pipe makes the child's read return 0, so it leaves its loop and exits normally.
    // The wait also reaps it, so no zombie remains.
    process_.closeWriteChannel();
    ASSERT_TRUE(process_.waitForFinished(10000));
  }
  void kill() {
    process_.kill();
    ASSERT_TRUE(process_.waitForFinished(10000));
  }

 private:
  QString path_;
  QProcess process_;
};

TEST(ProcessInspectionTest, CurrentProcessRunsFromItsOwnImage) {
  EXPECT_EQ(currentPid(), static_cast<Pid>(::getpid()));
  EXPECT_TRUE(isProcessRunning(currentPid()));
  EXPECT_EQ(QString::fromStdString(processPath(currentPid())), QFile::symLinkTarget("/proc/self/exe"));
}

TEST(ProcessInspectionTest, ImpossiblePidsNeverRun) {
  // Zero, one past INT_MAX and the largest Pid are refused before /proc is consulted.
  for (const Pid pid : {Pid{0}, static_cast<Pid>(INT_MAX) + 1, Pid{0xFFFFFFFF}}) {
    SCOPED_TRACE(pid);
    EXPECT_FALSE(isProcessRunning(pid));
    try {
      processPath(pid);
      ADD_FAILURE() << "no error";
    } catch (const NonExistentProcessError& error) {
      EXPECT_EQ(error.message(),
                fmt::format("The process {} no longer exists.\nSpecific Reason: Will not proceed "
                            "with process path determination.",
                            pid));
    }
  }
}

TEST(ProcessInspectionTest, ChildUnderAnExeNameIsSeenUntilItEnds) {
  struct Ending {
    const char* how;
    void (IdleChild::*end)();
  };
  for (const Ending& ending : {Ending{"exits", &IdleChild::stop}, Ending{"is killed", &IdleChild::kill}}) {
    SCOPED_TRACE(ending.how);
    QTemporaryDir folder;
    IdleChild child(folder.path(), "ZODazodezar.exe");
    const Pid pid = child.pid();
    EXPECT_TRUE(isProcessRunning(pid));
    EXPECT_EQ(processPath(pid), child.path());

    (child.*ending.end)();
    // The child is already reaped, so its /proc entry is gone; ZombieHasEnded covers the unreaped
    // case.
    EXPECT_FALSE(isProcessRunning(pid));
    EXPECT_THROW(processPath(pid), NonExistentProcessError);
  }
}

TEST(ProcessInspectionTest, ZombieHasEnded) {
  const pid_t zombie = ::fork();
  ASSERT_GE(zombie, 0);
  // _exit skips the atexit handlers and stream flushing that the fork copied from the test
  // process.
  if (zombie == 0) ::_exit(0);

  // Not reaped yet: /proc keeps the entry, in state Z.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // fork can return before the child has ended, so the state is polled, with a ten-second
  // deadline.
  for (;;) {
    std::ifstream stat(fmt::format("/proc/{}/stat", zombie));
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    if (text.find(") Z ") != std::string::npos) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "child never became a zombie";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(isProcessRunning(static_cast<Pid>(zombie)));
  EXPECT_THROW(processPath(static_cast<Pid>(zombie)), NonExistentProcessError);
  // Reaping comes last, since it removes the zombie that the checks above need.
  ASSERT_EQ(::waitpid(zombie, nullptr, 0), zombie);
}

TEST(ProcessInspectionTest, DeletedImageKeepsItsFormerPath) {
  QTemporaryDir folder;
  IdleChild child(folder.path(), "DOVazizive.exe");
  ASSERT_TRUE(QFile::remove(QString::fromStdString(child.path())));
  EXPECT_EQ(processPath(child.pid()), child.path());
}

TEST(ProcessInspectionTest, PathLongerThanTheOldWindowsLimitComesBackWhole) {
  QTemporaryDir folder;
  QString deep = folder.path();
  while (deep.size() < 400) deep += "/" + QString(60, 'd');
  IdleChild child(deep, "ZODazodezar.exe");
  // More than 400 bytes do not fit the 256 that readLink starts with, so its buffer has to grow.
  ASSERT_GT(child.path().size(), 400u);
  EXPECT_EQ(processPath(child.pid()), child.path());
}

// Another user's process (or, in some containers, even pid 1 for root) hides its image.
TEST(ProcessInspectionTest, UnreadableImageIsAProcessErrorNotAnEndedProcess) {
  // Sixteen bytes are enough: just success or the errno matters, and a truncated target still
  // counts as readable.
  char target[16];
  if (::readlink("/proc/1/exe", target, sizeof target) >= 0 || errno != EACCES) {
    GTEST_SKIP() << "the image of pid 1 is readable here";
  }
  EXPECT_TRUE(isProcessRunning(1));
  try {
    processPath(1);
    ADD_FAILURE() << "no error";
  } catch (const NonExistentProcessError&) {
    // This handler comes first because the type derives from ProcessError, whose handler would
    // otherwise take it.
    ADD_FAILURE() << "a running process reported as ended";
  } catch (const ProcessError& error) {
    EXPECT_EQ(error.message(),
              fmt::format("Could not open process while getting path (PID: 1), error code {}.", EACCES));
  }
}

}  // namespace
}  // namespace lum::process_launching
