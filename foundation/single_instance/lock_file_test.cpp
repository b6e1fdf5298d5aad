#include "foundation/single_instance/lock_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <stdexcept>

#include "foundation/processes/process_error.h"
#include "foundation/single_instance/single_instance_error.h"
#include "tests/support/log_capture.h"

namespace lum::single_instance {
namespace {

using fundamentals::Optional;
using process_launching::Pid;

// The two pids must differ, because isStale accepts the own pid before it asks whether a process
// runs or from where. Any other number, such as 30, stands for an ended process.
constexpr Pid ownPid = 10;
constexpr Pid livePid = 20;

// The system as the lock files see it: this process is `ownPid`, only `livePid` runs, from `livePath`.
struct FakeSystem {
  std::string livePath = "/opt/launcher/ZODazodezar.exe";

  // The path probe refers to this object, so the FakeSystem must still exist when that probe is
  // called. In return, it sees later changes of livePath.
  ProcessProbes probes() const {
    return {[] { return ownPid; }, [](Pid pid) { return pid == ownPid || pid == livePid; },
            [this](Pid pid) {
              // Throws even for ownPid, so a test fails if isStale asks for the path of this
              // process or of an ended one.
              if (pid != livePid) throw process_launching::NonExistentProcessError(pid, "");
              return livePath;
            }};
  }
};

class LockFileTest : public ::testing::Test {
 protected:
  file_system::Path folder() const { return file_system::Path(folder_.path().toStdString()); }

  // The default FakeSystem lives only until the end of the calling expression. Chained calls such
  // as makeLockFile().checkStale() are covered by that; a LockFile kept in a variable and judged
  // later needs a named FakeSystem.
  LockFile makeLockFile(const FakeSystem& system = {}) const {
    return LockFile(folder(), "ZODazodezar.exe", system.probes(), {});
  }
  // The path comes from LockFile itself, so the test writes exactly where the code reads. Opening
  // the stream truncates the file, so a later call replaces the earlier contents.
  void writeLockFile(const std::string& contents) const {
    std::ofstream(makeLockFile().path().string(), std::ios::binary) << contents;
  }

 private:
  QTemporaryDir folder_;
};

TEST_F(LockFileTest, NamedAfterTheExecutableUnlessGivenALockName) {
  const std::string expected = folder().string() + "/ZODazodezar.exe.lock";
  EXPECT_EQ(makeLockFile().path().string(), expected);
  EXPECT_EQ(makeLockFile().lockName(), "ZODazodezar.exe");

  // This constructor brings the real system probes, but only names and paths are compared, so no
  // process is looked up.
  const LockFile named(folder(), "ZODazodezar.exe", "ZODazodezar.exe-abc");
  EXPECT_EQ(named.path().string(), folder().string() + "/ZODazodezar.exe-abc.lock");
  EXPECT_EQ(named.executableName(), "ZODazodezar.exe");
}

TEST_F(LockFileTest, MissingProbeIsRefusedNamingTheFirstOneMissing) {
  // The FakeSystem is gone after this statement. Only the first two probes are used below, and
  // they do not refer to it.
  const ProcessProbes complete = FakeSystem().probes();
  struct Case {
    ProcessProbes probes;
    std::string message;
  };
  // The rows fill in the probes in the order in which they are checked, so each message names the
  // first gap, even in the first row where all three are missing.
  const Case cases[] = {
      {{nullptr, nullptr, nullptr}, "Cannot create lock file object for without a PID provider."},
      {{complete.currentPid, nullptr, nullptr},
       "Cannot create lock file object for without a running process provider."},
      {{complete.currentPid, complete.isRunning, nullptr},
       "Cannot create lock file object for without a process path provider."},
  };
  for (const Case& c : cases) {
    try {
      LockFile(folder(), "ZODazodezar.exe", c.probes, {});
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const LockFileError& error) {
      EXPECT_EQ(error.message(), "Failed performing an operation on the lock file '" + folder().string() +
                                     "/ZODazodezar.exe.lock': " + c.message);
    }
  }
}

TEST_F(LockFileTest, ReadPidTakesTheLeadingDecimalNumber) {
  struct Case {
    const char* contents;
    Optional<Pid> pid;
    std::string logged;  // fragment of the line logged, the lock file's path follows "'" where it appears
  };
  const std::string path = makeLockFile().path().string();
  // 4294967295 is the largest 32-bit pid and is still accepted; one more fails the range check.
  // "-1" wraps to the largest 64-bit number and fails there too. In the last three rows stoull
  // itself throws, so the logged text ends with the library's own error, of which only the start
  // is compared.
  const Case cases[] = {
      {"1234\n", Optional<Pid>(1234), ""},
      {" \t42abc", Optional<Pid>(42), ""},
      {"4294967295", Optional<Pid>(4294967295u), ""},
      {"4294967296", {}, "Converted PID, 4294967296, is too large to fit in the Pid type (max: 4294967295)."},
      {"-1",
       {},
       "Converted PID, 18446744073709551615, is too large to fit in the Pid type (max: 4294967295)."},
      {"pid 1234", {}, "Failed to read PID from lock file '" + path + "': stoull"},
      {"", {}, "Failed to read PID from lock file '" + path + "': stoull"},
      {"99999999999999999999999", {}, "Failed to read PID from lock file '" + path + "': stoull"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    writeLockFile(c.contents);
    testing::LogCapture capture;
    const Optional<Pid> pid = makeLockFile().readPid();
    ASSERT_EQ(pid.hasValue(), c.pid.hasValue());
    if (pid.hasValue()) {
      EXPECT_EQ(pid.value(), c.pid.value());
    }
    // An empty fragment demands silence: a pid that was read successfully must not log anything.
    if (c.logged.empty()) {
      EXPECT_TRUE(capture.lines().empty());
    } else {
      EXPECT_TRUE(capture.contains(c.logged)) << ::testing::PrintToString(capture.texts());
    }
  }
}

long peakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(LockFileTest, OnlyTheStartOfAHugeLockFileIsRead) {
  writeLockFile("1234\n");
  // Sparse: the file takes no room on disk, but reading it whole would take 256 MiB of memory.
  constexpr off_t kHuge = off_t{256} << 20;
  ASSERT_EQ(truncate(makeLockFile().path().string().c_str(), kHuge), 0);
  const long before = peakResidentKilobytes();
  const Optional<Pid> pid = makeLockFile().readPid();
  ASSERT_TRUE(pid.hasValue());
  EXPECT_EQ(pid.value(), 1234u);
  EXPECT_LT(peakResidentKilobytes() - before, 64 * 1024);
}

TEST_F(LockFileTest, MissingLockFileHasNoPid) {
  testing::LogCapture capture;
  EXPECT_FALSE(makeLockFile().readPid().hasValue());
  // The log line proves that the early exit for a missing file was taken, since unreadable
  // contents would give an empty pid as well.
  EXPECT_TRUE(capture.contains("Lock file '" + makeLockFile().path().string() + "' doesn't exist."));
}

TEST_F(LockFileTest, StaleUnlessOwnedByThisProcessOrALiveOneOfTheSameProgram) {
  struct Case {
    const char* what;
    Optional<Pid> pid;
    std::string livePath;
    bool stale;
  };
  // Livepath applies to livePid alone. The own pid is therefore not stale even beside "Other.exe",
  // and pid 30 is stale even though the path would match. The last row has the expected name only
  // as a folder, while the file name is "run".
  const Case cases[] = {
      {"no pid", {}, "/opt/launcher/ZODazodezar.exe", true},
      {"this process", Optional<Pid>(ownPid), "/opt/launcher/Other.exe", false},
      {"ended process", Optional<Pid>(30), "/opt/launcher/ZODazodezar.exe", true},
      {"live, same program", Optional<Pid>(livePid), "/opt/launcher/ZODazodezar.exe", false},
      {"live, other letter case", Optional<Pid>(livePid), "/opt/launcher/zodazodezar.EXE", false},
      {"live, name only ends alike", Optional<Pid>(livePid), "/opt/launcher/NotZODazodezar.exe", true},
      {"live, another program", Optional<Pid>(livePid), "/opt/launcher/DOVazizive.exe", true},
      {"live, named folder", Optional<Pid>(livePid), "/opt/ZODazodezar.exe/run", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared in the loop body so that it outlives the isStale call, whose path probe reads
    // livePath from it.
    FakeSystem system;
    system.livePath = c.livePath;
    EXPECT_EQ(makeLockFile(system).isStale(c.pid), c.stale);
  }
}

TEST_F(LockFileTest, CheckStaleReadsTheFile) {
  writeLockFile(std::to_string(livePid) + "\n");
  const LockFile::StaleCheck live = makeLockFile().checkStale();
  EXPECT_FALSE(live.stale);
  EXPECT_TRUE(live.valid);

  // Pid 30 is not running, which is a verdict and not a failure: stale is true and valid stays
  // true.
  writeLockFile("30\n");
  const LockFile::StaleCheck ended = makeLockFile().checkStale();
  EXPECT_TRUE(ended.stale);
  EXPECT_TRUE(ended.valid);
}

TEST_F(LockFileTest, FailedJudgementIsNeitherStaleNorValid) {
  // The pid has to be a live one, or isStale would return before it reaches the path probe that
  // fails in this test.
  writeLockFile(std::to_string(livePid));
  const std::string path = makeLockFile().path().string();
  ProcessProbes probes = FakeSystem().probes();

  // Replaces the probe that refers to the FakeSystem destroyed in the statement above, before
  // anything can call it.
  probes.processPath = [](Pid) -> std::string {
    throw process_launching::ProcessError("Access denied.", process_launching::noExitCode());
  };
  {
    testing::LogCapture capture;
    const LockFile::StaleCheck check = LockFile(folder(), "ZODazodezar.exe", probes, {}).checkStale();
    EXPECT_FALSE(check.stale);
    EXPECT_FALSE(check.valid);
    EXPECT_TRUE(capture.contains("Failed to check if lock file '" + path +
                                 "' is stale: Error Message: Access denied."));
  }

  // An int is not a std::exception, so this reaches the catch-all branch. If it got past
  // checkStale, which is noexcept, the program would be terminated.
  probes.processPath = [](Pid) -> std::string { throw 7; };
  {
    testing::LogCapture capture;
    const LockFile::StaleCheck check = LockFile(folder(), "ZODazodezar.exe", probes, {}).checkStale();
    EXPECT_FALSE(check.stale);
    EXPECT_FALSE(check.valid);
    EXPECT_TRUE(
        capture.contains("Unknown error while trying to check if lock file '" + path + "' is stale."));
  }
}

}  // namespace
}  // namespace lum::single_instance
