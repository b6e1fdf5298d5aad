/*
 * Runs DatabaseStream against a real SQLite file in a temporary folder and checks the results, the
 * logged warnings and the state of the store write lock. Note is a small working entity,
 * FixedOutcome swaps its store for a chosen result, and their storedCalls counter shows whether
 * onStored was reached. Raw connections stand beside the session: they create or drop the table,
 * hold a competing write transaction, or read back what a store left in the file. Retry behaviour
 * is observed through counts of log warnings, so the tests depend on the exact message texts. The
 * last tests cover bindTime, the recognition of malformed images and the result enumeration.
 */
#include "http/storage/database_stream.h"

#include <Poco/Data/SQLite/SQLiteException.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeindex>

#include "foundation/error_handling/traced_error.h"
#include "http/storage/database_errors.h"
#include "http/storage/database_session.h"
#include "http/storage/entity.h"
#include "http/storage/internal/bind_time.h"
#include "http/storage/internal/database_statement.h"
#include "http/storage/storage_test_support.h"
#include "tests/support/log_capture.h"

namespace lum::sql_fundamentals {
namespace {

using namespace std::chrono_literals;
using testing::RawConnection;
namespace keywords = Poco::Data::Keywords;

// A key and a value in the table Notes.
class Note : public Entity {
 public:
  Note(std::string key, std::string value) : key(std::move(key)), value(std::move(value)) {}

  // Reads into a local string first, so a missing row leaves the old value in place. The statement
  // carries no keywords::now because the row count that execute() returns decides between
  // MissingEntity and Retrieved.
  DatabaseOperationOutcome retrieve(DatabaseSession& session) override {
    std::string stored;
    ReadStatement select(session);
    select << "SELECT value FROM Notes WHERE key = ?;", keywords::bind(key), keywords::into(stored);
    if (select.execute() == 0) return {DatabaseOperationResult::MissingEntity, "No note '" + key + "'"};
    value = stored;
    return {DatabaseOperationResult::Retrieved, {}};
  }

  // The empty value is refused before a statement exists, so InvalidData leaves the table
  // untouched. A replaced row is reported as Inserted too, since INSERT OR REPLACE does not tell
  // the two apart here.
  DatabaseOperationOutcome store(DatabaseSession& session) const override {
    if (value.empty()) return {DatabaseOperationResult::InvalidData, "An empty note for '" + key + "'"};
    WriteStatement write(session);
    write << "INSERT OR REPLACE INTO Notes(key, value) VALUES(?, ?);", keywords::bind(key),
        keywords::bind(value), keywords::now;
    return {DatabaseOperationResult::Inserted, {}};
  }

  // COUNT(*) yields one row even when no key matches, so the answer must come from the count and
  // not from the number of rows.
  bool exists(DatabaseSession& session) const override {
    int count = 0;
    ReadStatement select(session);
    select << "SELECT COUNT(*) FROM Notes WHERE key = ?;", keywords::bind(key), keywords::into(count),
        keywords::now;
    return count != 0;
  }

  void onStored() const override { ++storedCalls; }

  std::string key;
  std::string value;
  // Mutable because onStored is const and DatabaseStream::store takes the entity by const
  // reference.
  mutable int storedCalls = 0;
};

// Answers every store with a fixed outcome and writes nothing.
class FixedOutcome : public Note {
 public:
  // Key and value are fillers: the overridden store reads neither of them. The onStored counter is
  // inherited from Note.
  explicit FixedOutcome(DatabaseOperationOutcome outcome)
      : Note("fixed", "x"), outcome_(std::move(outcome)) {}
  DatabaseOperationOutcome store(DatabaseSession&) const override { return outcome_; }

 private:
  DatabaseOperationOutcome outcome_;
};

// Gives each test its own folder, database file, session and log capture. The member order
// matters: path_ is built from folder_ and session_ from path_, and destruction in reverse order
// ends the session before the folder is removed.
class DatabaseStreamTest : public ::testing::Test {
 protected:
  DatabaseStreamTest() {
    RawConnection(path_).execute("CREATE TABLE Notes(key TEXT PRIMARY KEY, value TEXT);");
  }

  // Counts the warnings of attempts that failed on a locked database. The text for errors that are
  // not retried differs after "invocation failed", so those are not counted here.
  std::size_t retryWarnings() const { return capture_.count("invocation failed. It has retried"); }

  QTemporaryDir folder_;
  const std::string path_ = folder_.filePath("notes.db").toStdString();
  DatabaseSession session_{"Notes", path_, 20ms, 60s};
  lum::testing::LogCapture capture_;
};

TEST_F(DatabaseStreamTest, StoredEntitiesAreRetrievedAndCheckedForExistence) {
  // Quotes, a semicolon and a comment sign would break the statement if the value were pasted into
  // the SQL text; as a bound parameter it must come back unchanged.
  const Note written("greeting", "it's \"quoted\"; DROP TABLE Notes; --");
  EXPECT_FALSE(DatabaseStream::exists(session_, written));

  DatabaseStream::store(session_, written);

  EXPECT_TRUE(DatabaseStream::exists(session_, written));
  Note read("greeting", "");
  DatabaseStream::retrieve(session_, read);
  EXPECT_EQ(read.value, written.value);
  // The two exists calls on the same object must not add to the counter; the entity used for
  // reading has a counter of its own.
  EXPECT_EQ(written.storedCalls, 1);
  EXPECT_FALSE(session_.holdsStoreWriteLock());
}

// A caller may take the lock itself around a store. The store must then leave it held, because
// releasing it would end the caller's protection early.
TEST_F(DatabaseStreamTest, AStoreWithTheLockAlreadyHeldDoesNotTakeItAgain) {
  session_.lockStoreWrite();
  DatabaseStream::store(session_, Note("key", "value"));
  EXPECT_TRUE(session_.holdsStoreWriteLock());
  session_.unlockStoreWrite();
  // Reading over a separate connection shows that the row reached the database file and is not
  // merely visible inside the session.
  EXPECT_EQ(RawConnection(path_).queryText("SELECT value FROM Notes;"), "value");
}

// One result and its expected effect. The two expectations are separate because None,
// AlreadyUpToDate and Retrieved succeed without a call of onStored.
struct OutcomeCase {
  DatabaseOperationResult result;
  bool succeeds;
  int onStoredCalls;
};

class StoreOutcomeTest : public DatabaseStreamTest, public ::testing::WithParamInterface<OutcomeCase> {};

// A success must log no failure. A failure must surface as an exception carrying the entity's own
// text, with exactly one non-retry warning and no retry warning.
TEST_P(StoreOutcomeTest, SuccessesReachOnStoredOnlyForChangesAndFailuresThrowTheEntityMessageAtOnce) {
  const OutcomeCase outcome = GetParam();
  const FixedOutcome entity({outcome.result, "the entity's reason"});
  if (outcome.succeeds) {
    DatabaseStream::store(session_, entity);
    EXPECT_EQ(capture_.count("invocation failed"), 0U);
  } else {
    try {
      DatabaseStream::store(session_, entity);
      // FAIL records the failure and returns from the test; it throws nothing, so the handler
      // below cannot catch it by mistake.
      FAIL() << "A failure result was not raised.";
    } catch (const GeneralDatabaseError& error) {
      EXPECT_EQ(error.message(), "the entity's reason");
    }
    EXPECT_EQ(capture_.count("The function 'DatabaseStream::store Notes' invocation failed with a non-retry "
                             "error. Will not retry. Error Message: the entity's reason"),
              1U);
    EXPECT_EQ(retryWarnings(), 0U);
  }
  EXPECT_EQ(entity.storedCalls, outcome.onStoredCalls);
}

INSTANTIATE_TEST_SUITE_P(Results, StoreOutcomeTest,
                         ::testing::Values(OutcomeCase{DatabaseOperationResult::None, true, 0},
                                           OutcomeCase{DatabaseOperationResult::AlreadyUpToDate, true, 0},
                                           OutcomeCase{DatabaseOperationResult::Inserted, true, 1},
                                           OutcomeCase{DatabaseOperationResult::Updated, true, 1},
                                           OutcomeCase{DatabaseOperationResult::Removed, true, 1},
                                           OutcomeCase{DatabaseOperationResult::Retrieved, true, 0},
                                           OutcomeCase{DatabaseOperationResult::MissingEntity, false, 0},
                                           OutcomeCase{DatabaseOperationResult::NoRecordsModified, false, 0},
                                           OutcomeCase{DatabaseOperationResult::InvalidData, false, 0}));

// The read itself works and merely finds no row, so the message is the one Note::retrieve made and
// not the text for unexpected database errors.
TEST_F(DatabaseStreamTest, AMissingEntityFailsItsRetrieveWithTheEntityMessage) {
  Note missing("absent", "");
  try {
    DatabaseStream::retrieve(session_, missing);
    FAIL() << "A missing entity was retrieved.";
  } catch (const GeneralDatabaseError& error) {
    EXPECT_EQ(error.message(), "No note 'absent'");
  }
  EXPECT_TRUE(
      capture_.contains("The function 'DatabaseStream::retrieve Notes' invocation failed with a non-retry"));
}

TEST_F(DatabaseStreamTest, DatabaseErrorsNameTheEntityTypeAndAreNotRetried) {
  // The table disappears behind the session's back, so the statements of Note fail inside SQLite
  // with an error that is not about locking.
  RawConnection(path_).execute("DROP TABLE Notes;");
  Note note("key", "value");
  const std::string typeName = entityTypeName(note);
  // An assertion, not an expectation, because the messages compared below are put together from
  // this name.
  ASSERT_EQ(typeName, "lum::sql_fundamentals::(anonymous namespace)::Note");

  try {
    DatabaseStream::store(session_, note);
    // The handler for MalformedImageError stands before the general one, so a wrong classification
    // is reported as such and cannot pass as the general error.
    FAIL() << "A store into a missing table succeeded.";
  } catch (const MalformedImageError&) {
    FAIL() << "A missing table is no damaged file.";
  } catch (const GeneralDatabaseError& error) {
    EXPECT_EQ(error.message(), "Unexpected DB error while storing " + typeName + ".");
  }
  try {
    DatabaseStream::retrieve(session_, note);
    FAIL() << "A read from a missing table succeeded.";
  } catch (const GeneralDatabaseError& error) {
    EXPECT_EQ(error.message(), "Unexpected DB error while retrieving " + typeName + ".");
  }
  EXPECT_EQ(retryWarnings(), 0U);
  EXPECT_FALSE(session_.holdsStoreWriteLock());

  // The same missing table that makes store and retrieve throw gives a plain false here; the cause
  // shows up in the log alone.
  EXPECT_FALSE(DatabaseStream::exists(session_, note));
  EXPECT_TRUE(capture_.contains("Unexpected DB error while testing for existence of '" + typeName +
                                "'. Exception: "));
}

TEST_F(DatabaseStreamTest, ADamagedFileIsReportedAsAMalformedImage) {
  // The recursive query counts i from 0 to 99 and inserts key0 to key99. Each value is 300 random
  // bytes written as 600 hexadecimal digits, about 60 KB in all, so the table spans many pages.
  RawConnection(path_).execute(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99) "
      "INSERT INTO Notes SELECT 'key' || i, hex(randomblob(300)) FROM n;");
  {
    // Overwrites the pages after the schema page, where the table lives.
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    // With SQLite's default page size of 4096 bytes, this offset is the start of page 2. Page 1
    // with the file header and the schema stays intact, so the file still opens as a database. The
    // end of the block closes the stream and flushes the bytes before the session below is
    // created.
    file.seekp(4096);
    for (int i = 0; i < 2 * 4096; ++i) file.put('\x7f');
  }
  // A new session, made after the overwrite, instead of the fixture's session that was constructed
  // while the file was still whole.
  DatabaseSession session("Damaged", path_, 20ms, 60s);
  Note note("key1", "");
  const std::string typeName = entityTypeName(note);

  try {
    DatabaseStream::retrieve(session, note);
    FAIL() << "A damaged file was read.";
  } catch (const MalformedImageError& error) {
    EXPECT_EQ(error.message(), "Malformed DB error while retrieving " + typeName + ".");
  }
  EXPECT_FALSE(DatabaseStream::exists(session, note));
  EXPECT_TRUE(capture_.contains("Malformed DB error while testing for existence of '" + typeName + "'."));
}

TEST_F(DatabaseStreamTest, AStoreIntoALockedDatabaseIsTriedSixTimesThenFails) {
  RawConnection other(path_);
  // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write, so
  // attempts of the session to write meet a locked database until the rollback.
  other.execute("BEGIN IMMEDIATE;");

  try {
    DatabaseStream::store(session_, Note("key", "value"));
    FAIL() << "A store into a locked database succeeded.";
  } catch (const GeneralDatabaseError& error) {
    // The caller receives a GeneralDatabaseError, not the Poco exception. The list of cause types
    // is what still tells that a lock was behind it.
    const auto& causes = error.causeTypes();
    EXPECT_NE(std::find(causes.begin(), causes.end(),
                        std::type_index(typeid(Poco::Data::SQLite::DBLockedException))),
              causes.end());
  }
  // The first attempt and five retries make six failures, and each one is logged. The counter in
  // the text is the number of retries already made, so it runs from 0/5 to 5/5.
  EXPECT_EQ(retryWarnings(), 6U);
  for (int attempt = 0; attempt <= 5; ++attempt) {
    EXPECT_TRUE(capture_.contains(
        "The function 'DatabaseStream::store Notes' invocation failed. It has retried " +
        std::to_string(attempt) + "/5 times. Error Message: Unexpected DB error while storing"));
  }
  // The write lock of the store must be given back on the failing path too, or later stores would
  // find it still held.
  EXPECT_FALSE(session_.holdsStoreWriteLock());
  other.execute("ROLLBACK;");
}

TEST_F(DatabaseStreamTest, AStoreSucceedsWhenTheOtherWriterFinishesDuringTheRetries) {
  RawConnection other(path_);
  other.execute("BEGIN IMMEDIATE;");
  // The second thread ends the competing transaction once the first warning appears, which proves
  // that at least one attempt has failed. The loop is bounded to 500 waits of 2 ms, about a
  // second, so the test cannot hang if no warning comes.
  auto release = std::async(std::launch::async, [&] {
    for (int i = 0; i < 500 && retryWarnings() == 0; ++i) std::this_thread::sleep_for(2ms);
    other.execute("COMMIT;");
  });

  DatabaseStream::store(session_, Note("key", "written after the wait"));
  // Joins the helper before `other` goes out of scope and rethrows an exception from its COMMIT.
  release.get();

  EXPECT_GE(retryWarnings(), 1U);
  // Six warnings would mean that the last permitted attempt had failed as well, and then the store
  // would have thrown.
  EXPECT_LT(retryWarnings(), 6U);
  EXPECT_EQ(RawConnection(path_).queryText("SELECT value FROM Notes;"), "written after the wait");
}

TEST_F(DatabaseStreamTest, RetryRepeatsOnlyLockedDatabaseFailures) {
  // Describes one kind of failure, how often the attempt must run and how many warnings of each
  // kind must follow.
  struct Case {
    const char* what;
    std::function<void()> fail;
    std::size_t attempts;
    std::size_t retryWarnings;
    std::size_t nonRetryWarnings;
  };
  // The lambdas capture this object by reference and throw copies of it, so it has to outlive the
  // loop. The second case wraps it as a cause, which must be retried just like the bare exception.
  // The plain std::runtime_error runs once and passes through without either warning.
  const Poco::Data::SQLite::DBLockedException locked("database is locked");
  const Case cases[] = {
      {"a locked database", [&] { throw locked; }, 6, 6, 0},
      {"an error caused by a locked database", [&] { throw GeneralDatabaseError("wrapped", locked); }, 6, 6,
       0},
      {"an error of another cause",
       [&] { throw GeneralDatabaseError("other", Poco::Data::SQLite::IOErrorException("disk")); }, 1, 0, 1},
      {"an exception of another type", [] { throw std::runtime_error("plain"); }, 1, 0, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    // The capture is shared by all the cases, so without clearing it the six warnings of the first
    // case would be counted again in the next.
    capture_.clear();
    std::size_t attempts = 0;
    Note entity("key", "value");
    DatabaseStream stream(session_);
    // Ignores its arguments and only counts and fails. Its declared type names Note, which lets
    // the template deduce EntityType.
    const std::function<void(DatabaseStream&, Note&)> attempt = [&](DatabaseStream&, Note&) {
      ++attempts;
      test.fail();
    };
    // The type of the exception differs from case to case, so only the fact that one propagates is
    // checked.
    EXPECT_ANY_THROW(DatabaseStream::retry("Retried", attempt, stream, entity));
    EXPECT_EQ(attempts, test.attempts);
    EXPECT_EQ(retryWarnings(), test.retryWarnings);
    EXPECT_EQ(
        capture_.count("The function 'Retried' invocation failed with a non-retry error. Will not retry."),
        test.nonRetryWarnings);
  }
}

TEST_F(DatabaseStreamTest, RetryStopsAtTheFirstSuccess) {
  int attempts = 0;
  Note entity("key", "value");
  DatabaseStream stream(session_);
  const std::function<void(DatabaseStream&, Note&)> attempt = [&](DatabaseStream&, Note&) {
    // Attempts 1 and 2 throw and attempt 3 returns. The warnings therefore read 0/5 and 1/5, and
    // 2/5 must not appear.
    if (++attempts < 3) throw Poco::Data::SQLite::DBLockedException("database is locked");
  };
  DatabaseStream::retry("Retried", attempt, stream, entity);
  EXPECT_EQ(attempts, 3);
  EXPECT_TRUE(capture_.contains("The function 'Retried' invocation failed. It has retried 1/5 times. "));
  EXPECT_FALSE(capture_.contains("2/5"));
}

TEST_F(DatabaseStreamTest, BindTimeBindsWholeSecondsSince1970) {
  // Fractions are cut off toward zero, not rounded down: 1900 ms gives 1, and -1500 ms gives -1
  // where a floor would give -2.
  const struct {
    std::chrono::system_clock::duration sinceEpoch;
    Poco::Int64 seconds;
  } cases[] = {{1900ms, 1}, {0ms, 0}, {-1500ms, -1}, {std::chrono::seconds(1700000000) + 999ms, 1700000000}};
  for (const auto& test : cases) {
    // Starts with a number that none of the cases expects, so a select that leaves the variable
    // untouched is noticed, even in the case that expects 0.
    Poco::Int64 bound = 12345;
    ReadStatement select(session_);
    select << "SELECT :time;", bindTime(std::chrono::system_clock::time_point(test.sinceEpoch), "time"),
        keywords::into(bound), keywords::now;
    EXPECT_EQ(bound, test.seconds);
  }
}

// The exception type is the same in all the cases, so the text alone decides. The phrase may stand
// inside a longer message, and the leading "The" is not required.
TEST(DatabaseErrorsTest, AMalformedImageIsRecognisedByItsMessage) {
  const struct {
    std::string message;
    bool malformed;
  } cases[] = {{"The database disk image is malformed", true},
               {"step: The database disk image is malformed (11)", true},
               {"database disk image is malformed", true},
               {"database is locked", false},
               {"", false}};
  for (const auto& test : cases) {
    EXPECT_EQ(isMalformedImage(Poco::Data::SQLite::CorruptImageException(test.message)), test.malformed)
        << test.message;
  }
}

// The success column matches the split used by the store tests: the three results that report a
// problem are failures, and finding nothing to change is a success.
TEST(DatabaseOperationResultTest, TextsAndSuccessOfEveryValue) {
  const struct {
    DatabaseOperationResult result;
    const char* text;
    bool success;
  } cases[] = {{DatabaseOperationResult::None, "None", true},
               {DatabaseOperationResult::AlreadyUpToDate, "AlreadyUpToDate", true},
               {DatabaseOperationResult::Inserted, "Inserted", true},
               {DatabaseOperationResult::Updated, "Updated", true},
               {DatabaseOperationResult::Removed, "Removed", true},
               {DatabaseOperationResult::Retrieved, "Retrieved", true},
               {DatabaseOperationResult::MissingEntity, "MissingEntity", false},
               {DatabaseOperationResult::NoRecordsModified, "NoRecordsModified", false},
               {DatabaseOperationResult::InvalidData, "InvalidData", false}};
  for (const auto& test : cases) {
    EXPECT_EQ(toString(test.result), test.text);
    EXPECT_EQ(isSuccess(test.result), test.success) << test.text;
  }
}

TEST(DatabaseOperationResultTest, AValueOutsideTheEnumerationThrows) {
  // The listed results have nine values; the cast produces one that matches none of them. Both
  // functions must throw with the number in the text instead of returning a default.
  const auto unknown = static_cast<DatabaseOperationResult>(9);
  const std::string text =
      "Unrecognised conversion of the strong enumeration type DatabaseOperationResult(9) to its weak type "
      "mapping.";
  try {
    static_cast<void>(toString(unknown));
    FAIL();
  } catch (const std::logic_error& error) {
    EXPECT_EQ(error.what(), text);
  }
  try {
    static_cast<void>(isSuccess(unknown));
    FAIL();
  } catch (const std::logic_error& error) {
    EXPECT_EQ(error.what(), text);
  }
}

}  // namespace
}  // namespace lum::sql_fundamentals
