#include "http/storage/etags_db.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/environment/known_folders.h"
#include "foundation/error_handling/traced_error.h"
#include "http/storage/storage_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/registered_channels.h"
#include "tests/support/temporary_user_folders.h"

namespace lum::etags_caching {
namespace {

using namespace std::chrono_literals;

class ETagsDbTest : public ::testing::Test {
 protected:
  std::string storageFolder() const { return environment::clientProgramDataPath() + "/storage"; }
  // mkpath also succeeds when the folder is already there.
  void createStorage() const { ASSERT_TRUE(QDir().mkpath(QString::fromStdString(storageFolder()))); }
  // The store client's part: the folder and the databases of the suffixes.
  void createDatabases() const {
    createStorage();
    // The empty suffix gives etags.db, the other two etags-abc.db and etags-other.db.
    for (const char* suffix : {"", "abc", "other"}) {
      sql_fundamentals::testing::createETagsTable(etagsDbPath(suffix).string());
    }
  }

  lum::testing::TemporaryUserFolders programData_;
  lum::testing::LogCapture capture_;
};

TEST_F(ETagsDbTest, TheFileLivesInTheClientStorageFolderAndCarriesTheSuffix) {
  ASSERT_EQ(storageFolder().rfind(programData_.allUsers(), 0), 0U) << storageFolder();
  EXPECT_EQ(etagsDbPath("").string(), storageFolder() + "/etags.db");
  EXPECT_EQ(etagsDbPath("abc").string(), storageFolder() + "/etags-abc.db");
}

TEST_F(ETagsDbTest, OnlyLettersDigitsUnderscoreAndHyphenMakeASuffix) {
  for (const std::string suffix : {"", "abc", "Store-2_x"}) {
    SCOPED_TRACE(suffix);
    EXPECT_TRUE(isValidETagsDbSuffix(suffix));
    EXPECT_NO_THROW(checkETagsDbSuffix(fundamentals::Optional<std::string>(suffix)));
    EXPECT_EQ(etagsDbPath(suffix).string().rfind(storageFolder() + "/etags", 0), 0U);
  }
  EXPECT_NO_THROW(checkETagsDbSuffix(fundamentals::Optional<std::string>()));

  for (const std::string suffix : {"a/b", "/../../x", "..", "a.b", "a b", "a\\b", "\xc3\xa4", "a:b"}) {
    SCOPED_TRACE(suffix);
    EXPECT_FALSE(isValidETagsDbSuffix(suffix));
    try {
      checkETagsDbSuffix(fundamentals::Optional<std::string>(suffix));
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find("The ETag database suffix '" + suffix + "' is not valid"),
                std::string::npos)
          << error.what();
    }
    EXPECT_THROW(etagsDbPath(suffix), std::invalid_argument);
    EXPECT_THROW(createETagsSession(fundamentals::Optional<std::string>(suffix)), error_handling::TracedError);
  }
}

TEST_F(ETagsDbTest, TheSessionIsNamedAfterTheSuffixAndOpensItsFile) {
  createDatabases();
  // Each pass destroys its ETagsDb before the next begins, which needs the mutex free again.
  for (const std::string suffix : {"", "abc"}) {
    SCOPED_TRACE(suffix);
    ETagsDb database("test", fundamentals::Optional<std::string>(suffix));
    EXPECT_EQ(database.session().name(), "ETags" + suffix);
    EXPECT_EQ(database.session().uri(), "sqlite:///" + etagsDbPath(suffix).string());
  }
}

TEST_F(ETagsDbTest, AMissingDatabaseFileIsNeverCreated) {
  // Only the folder is made: a session opened in a creating mode could put the file there, and the
  // last check shows that none did.
  createStorage();
  try {
    ETagsDb database("test", fundamentals::Optional<std::string>(std::string("abc")));
    FAIL() << "A missing database was opened.";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "Creating ETags DB session failed");
    // The outer message is the same for each cause, so the root exception has to name the file.
    EXPECT_NE(error.rootExceptionText().find("The ETags database '" + etagsDbPath("abc").string() +
                                             "' does not exist."),
              std::string::npos)
        << error.rootExceptionText();
  }
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(etagsDbPath("abc").string())));
}

TEST_F(ETagsDbTest, AnUnopenableDatabaseFailsAndReleasesTheMutex) {
  const fundamentals::Optional<std::string> suffix(std::string("abc"));
  try {
    ETagsDb database("test", suffix);
    FAIL() << "A database without its folder was opened.";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "Creating ETags DB session failed");
    EXPECT_FALSE(error.causeTypes().empty());
  }
  createDatabases();
  // Opens on another thread, where a mutex left locked shows up as a wait that runs out.
  auto reopen = std::async(std::launch::async, [&] { ETagsDb database("again", suffix); });
  ASSERT_EQ(reopen.wait_for(2s), std::future_status::ready) << "The ETags mutex stayed locked.";
  // Rethrows what the second opening threw, since a future is also ready after an exception.
  reopen.get();
}

TEST_F(ETagsDbTest, ASuffixWithoutValueCannotBeOpened) {
  EXPECT_THROW(createETagsSession(fundamentals::Optional<std::string>()), error_handling::TracedError);
}

TEST_F(ETagsDbTest, TakingAndReleasingTheLockIsLoggedOnTheDatabaseChannel) {
  createDatabases();
  const lum::testing::RegisteredChannels channel({"Database"});
  { ETagsDb database("Reader", fundamentals::Optional<std::string>(std::string())); }
  EXPECT_TRUE(capture_.contains("Taking lock for session Reader."));
  EXPECT_TRUE(capture_.contains("Releasing lock for session Reader."));
}

TEST_F(ETagsDbTest, OneDatabaseIsOpenAtATimeUnlessTheLockIsReleasedEarly) {
  createDatabases();
  const fundamentals::Optional<std::string> suffix(std::string("abc"));
  const fundamentals::Optional<std::string> otherSuffix(std::string("other"));
  ETagsDb first("First", suffix);

  std::promise<void> secondOpened;
  std::promise<void> secondMayEnd;
  std::atomic<bool> secondEnding{false};
  // Uses another suffix, so the two threads share the mutex but no database file.
  auto second = std::async(std::launch::async, [&] {
    ETagsDb database("Second", otherSuffix);
    secondOpened.set_value();
    secondMayEnd.get_future().wait();
    // Set before `database` is destroyed, and so before the mutex is free; once retakeLock
    // returns, the flag has to be true.
    secondEnding = true;
  });
  EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout) << "Two ETag databases were open at once.";

  first.earlyReleaseLock();
  EXPECT_TRUE(capture_.contains("Early releasing lock for session First."));
  first.earlyReleaseLock();
  EXPECT_TRUE(capture_.contains("Unlocking already unlocked session First."));
  ASSERT_EQ(secondOpened.get_future().wait_for(2s), std::future_status::ready);

  // The lock is retaken on the thread that took it first, once Second has closed its database.
  auto endSecond = std::async(std::launch::async, [&] {
    // Gives retakeLock time to start waiting while Second still holds the mutex.
    std::this_thread::sleep_for(100ms);
    secondMayEnd.set_value();
  });
  first.retakeLock();
  EXPECT_TRUE(secondEnding);
  EXPECT_TRUE(capture_.contains("Retaking lock for session First."));
  endSecond.get();
  second.get();

  // The lock is held here, so this call must log and return: locking a std::mutex twice on one
  // thread is undefined.
  first.retakeLock();
  EXPECT_TRUE(capture_.contains("Locking already locked session First."));
}

}  // namespace
}  // namespace lum::etags_caching
