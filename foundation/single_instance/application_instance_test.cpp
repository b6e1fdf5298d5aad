/*
 * Checks how ApplicationInstance decides that another program is running, either by a named mutex
 * or by a lock file whose pid must belong to a live process of the expected executable. The first
 * tests work on plain values. The folder-based ones use a temporary tree, where either copies of
 * the test program run as real child processes or fake ProcessProbes stand in for the system. A
 * child must have printed its line before isRunning is asked, and must have been waited for before
 * the opposite answer is expected.
 */
#include "foundation/single_instance/application_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <memory>

#include "foundation/processes/process_error.h"
#include "foundation/single_instance/named_mutex.h"
#include "foundation/single_instance/single_instance_error.h"

namespace lum::single_instance {
namespace {

using fundamentals::Optional;
using process_launching::Pid;

// A null pointer becomes an Optional without a value, which lets the case table write nullptr for
// an absent name. An empty string would still count as a value.
Optional<std::string> text(const char* value) {
  return value ? Optional<std::string>(value) : Optional<std::string>();
}

// Processes of one user share the mutex names, so the pid keeps test runs that go on at the same
// time from seeing each other's mutexes.
std::string uniqueMutexName(const std::string& base) {
  return "Local\\LUM_TEST_" + base + "_" + std::to_string(::getpid());
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a test goes on to read it.
void writeFile(const QString& path, const std::string& contents) {
  std::ofstream(path.toStdString(), std::ios::binary) << contents;
}

TEST(InstanceInformationTest, NeedsSomethingThatNamesTheProgram) {
  try {
    InstanceInformation({}, {}, text("abc"), {});
    // Reached only when the constructor did not throw. The test catches by hand because it also
    // compares the message.
    ADD_FAILURE() << "a suffix alone was accepted";
  } catch (const SingleInstanceError& error) {
    EXPECT_EQ(error.message(),
              "Instance information must specify at least one of: mutex name, filename, additional mutexes.");
  }
  EXPECT_NO_THROW(InstanceInformation({}, {}, {}, {"Local\\OTHER"}));
  EXPECT_NO_THROW(InstanceInformation(text("Local\\M"), {}, {}, {}));
  EXPECT_NO_THROW(InstanceInformation({}, text("x.exe"), {}, {}));
}

TEST(ApplicationInstanceTest, LockFileNamesAndPatterns) {
  struct Case {
    const char* filename;
    const char* suffix;
    const char* lockName;
    const char* pattern;
  };
  // The lock name has no extension, while the pattern includes it. With the suffix "abc" the
  // instance's own lock is "x.exe-abc", but the pattern "x.exe-*.lock" takes in the locks of all
  // suffixes. Without a suffix the pattern is just the one file, and without a file name there is
  // neither, even if a suffix is given.
  const Case cases[] = {
      {"x.exe", nullptr, "x.exe", "x.exe.lock"},
      {"x.exe", "abc", "x.exe-abc", "x.exe-*.lock"},
      {nullptr, "abc", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lockName ? c.lockName : "no file name");
    const ApplicationInstance instance(
        "/tmp/locks", InstanceInformation(text("Local\\M"), text(c.filename), text(c.suffix), {}));
    const Optional<std::string> lockName = instance.lockFileName();
    const Optional<std::string> pattern = instance.lockFilePattern();
    // The presence checks are fatal because value() is read right after them.
    ASSERT_EQ(lockName.hasValue(), c.lockName != nullptr);
    ASSERT_EQ(pattern.hasValue(), c.pattern != nullptr);
    if (c.lockName) {
      EXPECT_EQ(lockName.value(), c.lockName);
    }
    if (c.pattern) {
      EXPECT_EQ(pattern.value(), c.pattern);
    }
  }
}

class InstanceFolderTest : public ::testing::Test {
 protected:
  QString lockFolder() const { return folder_.path() + "/locks"; }
  QString programFolder() const { return folder_.path() + "/bin"; }

  // A fatal failure here keeps the test body from running, so no test works on folders that could
  // not be made.
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(lockFolder()));
    ASSERT_TRUE(QDir().mkpath(programFolder()));
  }

  // The test program copied as `exeName` and started with `arguments`; it is ready once it answers.
  std::unique_ptr<QProcess> startProgram(const QString& exeName, const QStringList& arguments) {
    const QString path = programFolder() + "/" + exeName;
    // The owner of a lock is judged by its executable's file name, so the test program has to run
    // under the wanted name. QFile::copy does not overwrite, hence the check for an earlier copy.
    if (!QFile::exists(path)) {
      EXPECT_TRUE(QFile::copy(QString::fromUtf8(LUM_INSTANCE_TEST_PROGRAM), path));
    }
    auto process = std::make_unique<QProcess>();
    process->start(path, arguments);
    // The child prints only after its mutex is bound and its pid is written, so the first output
    // rules out a race with the checks that follow. A fatal assertion cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(process->waitForReadyRead(10000)) << process->errorString().toStdString();
    return process;
  }
  // The wait matters as much as the kill: until the child has ended and been reaped, its pid may
  // still count as running and its mutex may still be bound.
  static void kill(QProcess& process) {
    process.kill();
    ASSERT_TRUE(process.waitForFinished(10000));
  }

  // Without a mutex name, only the lock file "ZODazodezar.exe.lock" can show that the program
  // runs.
  ApplicationInstance launcher(Optional<std::string> mutexName) const {
    return ApplicationInstance(lockFolder().toStdString(),
                               InstanceInformation(std::move(mutexName), text("ZODazodezar.exe"), {}, {}));
  }

 private:
  QTemporaryDir folder_;
};

TEST_F(InstanceFolderTest, RunningWhileItsLockFileOwnerRunsAsTheExpectedProgram) {
  const QString lockPath = lockFolder() + "/ZODazodezar.exe.lock";
  const ApplicationInstance instance = launcher({});
  EXPECT_FALSE(instance.isRunning());

  // The second name differs only in letter case and must be accepted too, while the lock file
  // keeps its one name.
  for (const QString exeName : {"ZODazodezar.exe", "zodazodezar.EXE"}) {
    SCOPED_TRACE(exeName.toStdString());
    const auto program = startProgram(exeName, {"--lock-file", lockPath});
    EXPECT_TRUE(instance.isRunning());
    kill(*program);
    // The killed child leaves its lock file behind, so the next answer comes from the ended pid
    // and not from a missing file.
    ASSERT_TRUE(QFile::exists(lockPath));
    EXPECT_FALSE(instance.isRunning());
  }

  // This child is alive and its pid is in the lock file, but its name merely ends in the expected
  // one, so the lock must not count.
  const auto impostor = startProgram("NotZODazodezar.exe", {"--lock-file", lockPath});
  EXPECT_FALSE(instance.isRunning());
  kill(*impostor);
}

TEST_F(InstanceFolderTest, RunningWhileItsMutexIsHeldWhateverTheLockFileSays) {
  const std::string mutexName = uniqueMutexName("LAUNCHER");
  // These contents hold no number, so the lock file is stale throughout. The child gets no
  // --lock-file option and leaves it as it is, which means that only the mutex can turn the answer
  // to true.
  writeFile(lockFolder() + "/ZODazodezar.exe.lock", "not a pid");
  const ApplicationInstance instance = launcher(text(mutexName.c_str()));
  EXPECT_FALSE(instance.isRunning());

  const auto program = startProgram("ZODazodezar.exe", {"--mutex", QString::fromStdString(mutexName)});
  EXPECT_TRUE(instance.isRunning());
  kill(*program);
  EXPECT_FALSE(instance.isRunning());
}

TEST_F(InstanceFolderTest, WithoutMutexNameOrFileNameNeverRunning) {
  const std::string additional = uniqueMutexName("ADDITIONAL");
  // Held for the whole test, yet an additional mutex alone makes neither isRunning true nor the
  // list of mutex names non-empty here.
  const NamedMutex held(additional);
  const ApplicationInstance instance(lockFolder().toStdString(),
                                     InstanceInformation({}, {}, {}, {additional}));
  EXPECT_FALSE(instance.isRunning());
  EXPECT_TRUE(instance.findRunningInstances().mutexNames.empty());
}

TEST_F(InstanceFolderTest, FailedLockFileCheckCountsAsRunning) {
  writeFile(lockFolder() + "/ZODazodezar.exe.lock", "20\n");
  // Pid 20 is not the own pid 10 and counts as running, so the judgement gets as far as
  // processPath and fails there. checkStale then gives {false, false}, and an instance that cannot
  // be judged has to be taken as running.
  ProcessProbes probes{[] { return Pid{10}; }, [](Pid) { return true; },
                       [](Pid) -> std::string {
                         throw process_launching::ProcessError("Access denied.",
                                                               process_launching::noExitCode());
                       }};
  const ApplicationInstance instance(lockFolder().toStdString(),
                                     InstanceInformation({}, text("ZODazodezar.exe"), {}, {}), probes);
  EXPECT_TRUE(instance.isRunning());
}

TEST_F(InstanceFolderTest, FindsTheOtherLiveLockFilesOfTheProgram) {
  // Pid 20 runs the program, 30 another one; 40 has ended.
  ProcessProbes probes{[] { return Pid{10}; }, [](Pid pid) { return pid == 20 || pid == 30; },
                       [](Pid pid) { return std::string(pid == 20 ? "/bin/x.exe" : "/bin/y.exe"); }};
  // Only "x.exe-live.lock" may be found. The "own" lock matches the pattern and names a live pid
  // but belongs to this instance's suffix; "other" is owned by y.exe, "ended" has a dead pid,
  // "junk" has no pid, the y.exe lock does not match "x.exe-*.lock", and the last match is a
  // folder.
  writeFile(lockFolder() + "/x.exe-own.lock", "20");
  writeFile(lockFolder() + "/x.exe-live.lock", "20");
  writeFile(lockFolder() + "/x.exe-other.lock", "30");
  writeFile(lockFolder() + "/x.exe-ended.lock", "40");
  writeFile(lockFolder() + "/x.exe-junk.lock", "junk");
  writeFile(lockFolder() + "/y.exe-live.lock", "30");
  ASSERT_TRUE(QDir().mkpath(lockFolder() + "/x.exe-folder.lock"));

  const ApplicationInstance instance(lockFolder().toStdString(),
                                     InstanceInformation({}, text("x.exe"), text("own"), {}), probes);
  const ApplicationInstance::RunningInstances running = instance.findRunningInstances();
  EXPECT_TRUE(running.mutexNames.empty());
  EXPECT_EQ(running.lockFiles, std::vector<std::string>{lockFolder().toStdString() + "/x.exe-live.lock"});
}

TEST_F(InstanceFolderTest, DeleteLockFileRemovesItAndAcceptsAMissingOne) {
  const ApplicationInstance instance = launcher({});
  const QString lockPath = lockFolder() + "/ZODazodezar.exe.lock";
  writeFile(lockPath, "20");
  instance.deleteLockFile(instance.lockFile());
  EXPECT_FALSE(QFile::exists(lockPath));
  // The file is already gone after the first call, and deleting it again must not be an error.
  EXPECT_NO_THROW(instance.deleteLockFile(instance.lockFile()));
}

TEST_F(InstanceFolderTest, LockFileThatCannotBeDeletedIsALockFileError) {
  const ApplicationInstance instance = launcher({});
  // A folder standing where the lock file should be cannot be deleted as a file, even by root.
  ASSERT_TRUE(QDir().mkpath(lockFolder() + "/ZODazodezar.exe.lock/inner"));
  try {
    instance.deleteLockFile(instance.lockFile());
    ADD_FAILURE() << "no error";
  } catch (const LockFileError& error) {
    EXPECT_EQ(error.message(), "Failed performing an operation on the lock file '" +
                                   lockFolder().toStdString() +
                                   "/ZODazodezar.exe.lock': Failed to remove the lock file via OS delete.");
    // The cause of the failure is kept apart from the message, and only its presence is checked,
    // not its wording.
    EXPECT_FALSE(error.rootExceptionText().empty());
  }
}

}  // namespace
}  // namespace lum::single_instance
