/*
 * Exercises DatabaseSession on real SQLite files in a temporary folder: opening, the write lock
 * within and across threads, the scope guard, VACUUM and the busy handler. A RawConnection plays
 * the independent second party that prepares tables, reads committed rows or blocks the file. Lock
 * contention needs a second thread, which LockOnAnotherThread supplies, and most other outcomes
 * are read from the captured log.
 */
#include "http/storage/database_session.h"

#include <Poco/Data/SQLite/SQLiteException.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "http/storage/database_errors.h"
#include "http/storage/internal/busy_handler.h"
#include "http/storage/internal/database_session_lock_guard.h"
#include "http/storage/internal/database_statement.h"
#include "http/storage/storage_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/registered_channels.h"

namespace lum::sql_fundamentals {
namespace {

using namespace std::chrono_literals;
using testing::RawConnection;

constexpr auto kBusyTimeout = 1000ms;
constexpr auto kConnectionTimeout = 60s;

class DatabaseSessionTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const {
    return folder_.filePath(QString::fromStdString(name)).toStdString();
  }

  // The folder is removed with the fixture, after the sessions local to a test body have been
  // destroyed.
  QTemporaryDir folder_;
  lum::testing::LogCapture capture_;
};

TEST_F(DatabaseSessionTest, AFileThatCannotBeOpenedFailsWithThePathAndTheName) {
  // SQLite creates a missing file but not a missing folder, so this open cannot succeed.
  const std::string path = file("missing-folder/data.db");
  try {
    // POCO retries a failing open until the connection time-out; 1 s is its shortest finite one.
    DatabaseSession session("ETags", path, kBusyTimeout, 1s);
    FAIL() << "The session opened.";
  } catch (const GeneralDatabaseError& error) {
    EXPECT_EQ(error.message(), "Failed to connect to database '" + path + "' for 'ETags'.");
    // A recorded cause shows that the POCO exception was wrapped and not replaced.
    EXPECT_FALSE(error.causeTypes().empty());
  }
}

TEST_F(DatabaseSessionTest, LockingTwiceOrUnlockingAFreeLockFailsWithTheSessionName) {
  DatabaseSession session("Writer", file("data.db"), kBusyTimeout, kConnectionTimeout);
  EXPECT_FALSE(session.holdsStoreWriteLock());
  try {
    session.unlockStoreWrite();
    FAIL() << "A free lock was unlocked.";
  } catch (const GeneralDatabaseError& error) {
    EXPECT_EQ(error.message(), "Session 'Writer' is already unlocked!");
  }
  session.lockStoreWrite();
  EXPECT_TRUE(session.holdsStoreWriteLock());
  try {
    session.lockStoreWrite();
    FAIL() << "The lock was taken twice.";
  } catch (const GeneralDatabaseError& error) {
    EXPECT_EQ(error.message(), "Session 'Writer' is already locked!");
  }
  // The refused second call must leave the first lock in place.
  EXPECT_TRUE(session.holdsStoreWriteLock());
  session.unlockStoreWrite();
  EXPECT_FALSE(session.holdsStoreWriteLock());
}

TEST_F(DatabaseSessionTest, LockingCommitsAnOpenTransactionAndBeginsANewOne) {
  const std::string path = file("data.db");
  RawConnection(path).execute("CREATE TABLE Notes(value TEXT);");
  DatabaseSession session("Writer", path, kBusyTimeout, kConnectionTimeout);
  session.begin();
  WriteStatement insert(session);
  insert << "INSERT INTO Notes(value) VALUES('before the lock');", Poco::Data::Keywords::now;

  session.lockStoreWrite();

  EXPECT_TRUE(session.isTransaction());
  // A separate connection sees only committed rows, so finding the value proves that
  // lockStoreWrite committed the insert, while isTransaction above proves that it began again.
  EXPECT_EQ(RawConnection(path).queryText("SELECT value FROM Notes;"), "before the lock");
  session.unlockStoreWrite();
  EXPECT_TRUE(session.isTransaction());
  session.commit();
}

// Takes a session's write lock on a thread of its own and, once released, gives it back on that same
// thread: a std::mutex must be unlocked by the thread that locked it.
class LockOnAnotherThread {
 public:
  // The thread starts inside the initialiser list and reports through lockedPromise_, either
  // success or the exception from locking. It then sleeps on released_ until release() is called,
  // so the lock is held for as long as the test wants.
  explicit LockOnAnotherThread(DatabaseSession& session)
      : locked_(lockedPromise_.get_future()), released_(releasedPromise_.get_future()), thread_([this, &session] {
          try {
            session.lockStoreWrite();
          } catch (...) {
            lockedPromise_.set_exception(std::current_exception());
            return;
          }
          lockedPromise_.set_value();
          released_.wait();
          session.unlockStoreWrite();
        }) {}
  // Joining waits for lockStoreWrite to return, so a test must free the lock elsewhere before this
  // object is destroyed, or the destructor blocks.
  ~LockOnAnotherThread() { release(); }
  LockOnAnotherThread(const LockOnAnotherThread&) = delete;
  LockOnAnotherThread& operator=(const LockOnAnotherThread&) = delete;

  // Whether the thread holds the lock within a short while; rethrows what locking threw.
  bool lockedSoon() {
    // A std::future gives its result once, so held_ remembers success for later calls.
    if (!held_) {
      if (locked_.wait_for(200ms) != std::future_status::ready) return false;
      locked_.get();
      held_ = true;
    }
    return true;
  }
  // Lets the thread unlock and waits until it has.
  void release() {
    // Setting a promise twice throws; the flag lets the destructor call release() again after a
    // test already did.
    if (!releaseSent_) releasedPromise_.set_value();
    releaseSent_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  // Declaration order matters: the futures are made from the promises, and the thread comes last
  // because its function uses the members above as soon as it starts.
  std::promise<void> lockedPromise_;
  std::promise<void> releasedPromise_;
  std::future<void> locked_;
  std::future<void> released_;
  bool held_ = false;
  bool releaseSent_ = false;
  std::thread thread_;
};

TEST_F(DatabaseSessionTest, SessionsOnOneFileShareTheWriteLockAcrossThreads) {
  const std::string path = file("shared.db");
  DatabaseSession first("First", path, kBusyTimeout, kConnectionTimeout);
  DatabaseSession second("Second", path, kBusyTimeout, kConnectionTimeout);
  first.lockStoreWrite();

  LockOnAnotherThread secondLock(second);
  // A negative answer costs the full 200 ms wait; the thread remains blocked in lockStoreWrite and
  // gets the lock after the unlock below.
  EXPECT_FALSE(secondLock.lockedSoon()) << "The second session wrote beside the first.";

  first.unlockStoreWrite();
  ASSERT_TRUE(secondLock.lockedSoon());
  // The future read in lockedSoon orders the other thread's locking before this read, and the join
  // in release() does the same for its unlocking.
  EXPECT_TRUE(second.holdsStoreWriteLock());
  secondLock.release();
  EXPECT_FALSE(second.holdsStoreWriteLock());
}

TEST_F(DatabaseSessionTest, SessionsOnDifferentFilesDoNotWaitForEachOther) {
  DatabaseSession first("First", file("one.db"), kBusyTimeout, kConnectionTimeout);
  DatabaseSession second("Second", file("two.db"), kBusyTimeout, kConnectionTimeout);
  first.lockStoreWrite();

  // With one mutex for all files this thread would block, because the first session still holds
  // its lock.
  LockOnAnotherThread secondLock(second);
  ASSERT_TRUE(secondLock.lockedSoon());
  secondLock.release();
  first.unlockStoreWrite();
}

TEST_F(DatabaseSessionTest, DestroyingASessionReleasesTheLockItHolds) {
  const std::string path = file("shared.db");
  DatabaseSession survivor("Survivor", path, kBusyTimeout, kConnectionTimeout);
  {
    DatabaseSession leaver("Leaver", path, kBusyTimeout, kConnectionTimeout);
    // Left locked on purpose: the end of the scope destroys the session, and its unique_lock
    // member unlocks on the thread that locked.
    leaver.lockStoreWrite();
  }
  LockOnAnotherThread lock(survivor);
  ASSERT_TRUE(lock.lockedSoon());
}

TEST_F(DatabaseSessionTest, TheLockGuardHoldsTheLockForItsScopeAndLogsBothSteps) {
  const lum::testing::RegisteredChannels channel({"Database"});
  DatabaseSession session("Writer", file("data.db"), kBusyTimeout, kConnectionTimeout);
  {
    const DatabaseSessionLockGuard guard("Writing notes", session);
    EXPECT_TRUE(session.holdsStoreWriteLock());
    EXPECT_TRUE(capture_.contains("Taking store write lock for session 'Writer'."));
    EXPECT_FALSE(capture_.contains("Released store write lock"));
  }
  EXPECT_FALSE(session.holdsStoreWriteLock());
  EXPECT_TRUE(capture_.contains("Executing 'Writing notes'."));
  EXPECT_TRUE(capture_.contains("Released store write lock for session 'Writer'."));
}

TEST_F(DatabaseSessionTest, AGuardThatCannotTakeTheLockLeavesTheHolderLocked) {
  DatabaseSession session("Writer", file("data.db"), kBusyTimeout, kConnectionTimeout);
  session.lockStoreWrite();
  // The guard's constructor throws, so its destructor does not run and cannot release the lock
  // that the session took before.
  EXPECT_THROW(DatabaseSessionLockGuard("Second guard", session), GeneralDatabaseError);
  EXPECT_TRUE(session.holdsStoreWriteLock());
  EXPECT_FALSE(capture_.contains("Executing 'Second guard'."));
  session.unlockStoreWrite();
}

TEST_F(DatabaseSessionTest, VacuumRunsWithTheLockFreeAndWithTheLockHeld) {
  const std::string path = file("data.db");
  RawConnection(path).execute("CREATE TABLE Notes(value TEXT); INSERT INTO Notes VALUES('kept');");
  DatabaseSession session("Cleaner", path, kBusyTimeout, kConnectionTimeout);

  session.vacuum();
  EXPECT_TRUE(capture_.contains("Executing 'SQLite VACUUM'."));
  EXPECT_FALSE(session.holdsStoreWriteLock());

  session.lockStoreWrite();
  // With the lock already held, vacuum must skip its own guard, whose locking would throw;
  // afterwards the caller still owns the lock.
  EXPECT_NO_THROW(session.vacuum());
  EXPECT_TRUE(session.holdsStoreWriteLock());
  session.unlockStoreWrite();
  EXPECT_EQ(RawConnection(path).queryText("SELECT value FROM Notes;"), "kept");
}

// One direct call of the busy handler. The expected answer follows SQLite's convention: 0 gives
// up, any other value tries again.
struct BusyCall {
  std::chrono::milliseconds busyTimeout;
  int count;
  int expectedAnswer;
  bool logsCount;
};

class BusyHandlerTest : public DatabaseSessionTest, public ::testing::WithParamInterface<BusyCall> {};

// The limit on the count is the time-out in milliseconds divided by ten: 1000 ms allows counts 0
// to 99 and gives up at 100, 50 ms allows 0 to 4 and gives up at 5.
TEST_P(BusyHandlerTest, WaitsUntilATenthOfTheBusyTimeoutThenGivesUp) {
  const BusyCall call = GetParam();
  DatabaseSession session("ETags", file("busy.db"), call.busyTimeout, kConnectionTimeout);

  const auto start = std::chrono::steady_clock::now();
  // Called as SQLite would call it, with the session as argument and the number of earlier calls
  // for the same lock, so no file has to be locked.
  EXPECT_EQ(busyHandler(&session, call.count), call.expectedAnswer);
  const auto elapsed = std::chrono::steady_clock::now() - start;

  const std::string countLine =
      "The session 'ETags' encountered a busy connection. Currently reattempted connection " +
      std::to_string(call.count) + " times.";
  EXPECT_EQ(capture_.contains(countLine), call.logsCount);
  const std::string giveUpLine =
      "The session 'ETags' reached the maximum number of busy connection reattempts. Running Sessions: "
      "'ETags'";
  EXPECT_EQ(capture_.contains(giveUpLine), call.expectedAnswer == 0);
  // A wait is about 10 ms.
  if (call.expectedAnswer == 1) {
    EXPECT_LT(elapsed, 200ms);
  }
}

// The pairs 99 and 100, and 4 and 5, sit on either side of the limit. The count line is expected
// at 0 and 100 but not at 1, 4, 5 or 99, so giving up at 5 logs no count.
INSTANTIATE_TEST_SUITE_P(Counts, BusyHandlerTest,
                         ::testing::Values(BusyCall{1000ms, 0, 1, true}, BusyCall{1000ms, 1, 1, false},
                                           BusyCall{1000ms, 99, 1, false}, BusyCall{1000ms, 100, 0, true},
                                           BusyCall{50ms, 5, 0, false}, BusyCall{50ms, 4, 1, false}));

TEST_F(DatabaseSessionTest, GivingUpNamesEverySessionOpenOnTheFile) {
  const std::string path = file("busy.db");
  DatabaseSession first("ETags", path, kBusyTimeout, kConnectionTimeout);
  {
    DatabaseSession second("ETags-abc", path, kBusyTimeout, kConnectionTimeout);
    DatabaseSession elsewhere("Elsewhere", file("other.db"), kBusyTimeout, kConnectionTimeout);
    // 100 is the limit for the 1000 ms time-out, so this call gives up and logs the sessions on
    // the file.
    EXPECT_EQ(busyHandler(&first, 100), 0);
    EXPECT_TRUE(capture_.contains("Running Sessions: 'ETags', 'ETags-abc'"));
    EXPECT_FALSE(capture_.contains("'Elsewhere'"));
  }
  // Without clearing, the earlier list would still hold the second name and fail the last check.
  capture_.clear();
  EXPECT_EQ(busyHandler(&first, 100), 0);
  EXPECT_TRUE(capture_.contains("Running Sessions: 'ETags'"));
  EXPECT_FALSE(capture_.contains("'ETags-abc'"));
}

TEST_F(DatabaseSessionTest, AWriteToAFileLockedElsewhereWaitsThroughTheBusyHandlerThenFails) {
  const std::string path = file("locked.db");
  RawConnection other(path);
  other.execute("CREATE TABLE Notes(value TEXT);");
  // BEGIN IMMEDIATE takes SQLite's write lock at once, before any write, so the session's insert
  // finds the file busy.
  other.execute("BEGIN IMMEDIATE;");
  // A short time-out keeps the test quick: counts 0 to 4 wait about 10 ms each, and count 5 gives
  // up after roughly 50 ms.
  DatabaseSession session("ETags", path, 50ms, kConnectionTimeout);

  WriteStatement insert(session);
  // The inner parentheses keep the comma expression as one macro argument.
  EXPECT_THROW((insert << "INSERT INTO Notes(value) VALUES('blocked');", Poco::Data::Keywords::now),
               Poco::Data::SQLite::DBLockedException);

  EXPECT_TRUE(capture_.contains(
      "The session 'ETags' encountered a busy connection. Currently reattempted connection 0 times."));
  EXPECT_TRUE(
      capture_.contains("The session 'ETags' reached the maximum number of busy connection reattempts. "
                        "Running Sessions: 'ETags'"));
  other.execute("ROLLBACK;");
}

}  // namespace
}  // namespace lum::sql_fundamentals
