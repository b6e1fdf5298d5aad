/*
 * Checks the ETag record alone and against a real "ETags" table in a temporary file. Most storage
 * tests call store, retrieve and exists on the record directly, so they see the exact result
 * value; one goes through DatabaseStream. A raw connection reads or alters the row independently
 * of the session, which shows what is really stored and whether a store has rewritten it.
 */
#include "http/storage/etag.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <stdexcept>
#include <string>

#include "foundation/compression/compression.h"
#include "http/storage/database_session.h"
#include "http/storage/database_stream.h"
#include "http/storage/storage_test_support.h"
#include "tests/support/log_capture.h"

namespace lum::etags_caching {
namespace {

using namespace std::chrono_literals;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::testing::RawConnection;

// A fixed moment in the past, so it can be told apart from the time of writing that store puts
// into the row.
const ETag::TimePoint kSomeTime{std::chrono::seconds(1600000000)};

TEST(ETagTest, TheKeyIsTheLowerCaseMd5OfTheUrlText) {
  // The empty text is a valid input too and has a digest of its own. The URL is hashed exactly as
  // given, including its final slash.
  const struct {
    std::string url;
    std::string hash;
  } cases[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
               {"https://example.com/", "182ccedb33a9e03fbf1079b209da1a31"}};
  for (const auto& test : cases) {
    EXPECT_EQ(ETag(test.url, "", {}, kSomeTime).requestUrlHash, test.hash) << test.url;
  }
  // A hash passed to fromUrlHash is not checked or hashed again, so even a text that is no digest
  // is kept.
  EXPECT_EQ(ETag::fromUrlHash("kept as given", "", {}, kSomeTime).requestUrlHash, "kept as given");
}

TEST(ETagTest, EqualityIgnoresTheTimeAndDescribeShowsHashTagAndSize) {
  const ETag entry = ETag::fromUrlHash("abc", "\"v1\"", "body", kSomeTime);
  // An hour's difference must not matter, since store relies on this comparison to recognise an
  // unchanged row. The three cases below vary body, tag and hash one at a time.
  EXPECT_EQ(entry, ETag::fromUrlHash("abc", "\"v1\"", "body", kSomeTime + 1h));
  EXPECT_FALSE(entry == ETag::fromUrlHash("abc", "\"v1\"", "other", kSomeTime));
  EXPECT_FALSE(entry == ETag::fromUrlHash("abc", "\"v2\"", "body", kSomeTime));
  EXPECT_FALSE(entry == ETag::fromUrlHash("abd", "\"v1\"", "body", kSomeTime));
  EXPECT_EQ(entry.describe(), "URL hash=abc, ETag=\"v1\", response size=4");
}

// Creates an empty "ETags" table for each test. path_ depends on folder_ and session_ on path_, so
// the order of the members has to stay.
class ETagStorageTest : public ::testing::Test {
 protected:
  ETagStorageTest() { sql_fundamentals::testing::createETagsTable(path_); }

  // Puts the hash straight into the SQL text, which works because the entries passed in carry
  // hexadecimal digests without quotes.
  std::string rowText(const std::string& column, const ETag& entry) {
    return RawConnection(path_).queryText("SELECT " + column + " FROM ETags WHERE requestUrlHash = '" +
                                          entry.requestUrlHash + "';");
  }
  std::string rowCount() { return RawConnection(path_).queryText("SELECT COUNT(*) FROM ETags;"); }

  QTemporaryDir folder_;
  const std::string path_ = folder_.filePath("etags.db").toStdString();
  DatabaseSession session_{"ETags", path_, 1000ms, 60s};
  lum::testing::LogCapture capture_;
};

TEST_F(ETagStorageTest, AStoredEntryIsReadBackWithItsBodyCompressedInTheRow) {
  // The body contains a zero byte, so its length of 10 is given explicitly; otherwise the array
  // would end after "body". The test thereby covers binary bodies as well.
  const ETag written("https://example.com/catalogue", "\"v1\"", QByteArray("body\0bytes", 10), kSomeTime);
  EXPECT_FALSE(written.exists(session_));

  // Taken before the store as the lower bound for the row's time. It is floored to seconds in the
  // comparison because the row drops fractions: a write at 10.7 s is read back as 10 s.
  const auto before = std::chrono::system_clock::now();
  EXPECT_EQ(written.store(session_).result, DatabaseOperationResult::Inserted);

  EXPECT_TRUE(written.exists(session_));
  // Fetches the raw column past ETag::retrieve, which would decompress it. The two checks together
  // show that the column holds a compressed form of the body and not the body itself.
  const std::string blob = RawConnection(path_).queryBlob(
      "SELECT response FROM ETags WHERE requestUrlHash = '" + written.requestUrlHash + "';");
  EXPECT_EQ(compression::decompress(QByteArray::fromStdString(blob)), written.response);
  EXPECT_NE(QByteArray::fromStdString(blob), written.response);

  // Starts with the hash alone, so tag and body can only come from the row.
  ETag read = ETag::fromUrlHash(written.requestUrlHash, "", {}, kSomeTime);
  const auto outcome = read.retrieve(session_);
  EXPECT_EQ(outcome.result, DatabaseOperationResult::Retrieved);
  EXPECT_TRUE(outcome.message.empty());
  EXPECT_EQ(read, written);
  // The row keeps the time of the write in whole seconds, not the entry's own time.
  EXPECT_GE(read.requestedAt, std::chrono::floor<std::chrono::seconds>(before));
  EXPECT_LE(read.requestedAt, std::chrono::system_clock::now());
}

TEST_F(ETagStorageTest, TheRowTimeIsSqliteDateTimeText) {
  ETag("https://example.com/a", "\"v1\"", "body", kSomeTime).store(session_);
  const std::string text = RawConnection(path_).queryText("SELECT requestedAt FROM ETags;");
  // "YYYY-MM-DD HH:MM:SS" has 19 characters. The assertion stops the test before the single
  // positions are read from a shorter text.
  ASSERT_EQ(text.size(), 19U) << text;
  EXPECT_EQ(text[4], '-');
  EXPECT_EQ(text[10], ' ');
  EXPECT_EQ(text[13], ':');
}

TEST_F(ETagStorageTest, AnUnchangedEntryWritesNothingAndAChangedOneUpdatesBodyAndTime) {
  const ETag first("https://example.com/a", "\"v1\"", "first body", kSomeTime);
  ASSERT_EQ(first.store(session_).result, DatabaseOperationResult::Inserted);
  // Plants a time that no store would write now. If it survives the next store, nothing was
  // written; if it is gone, the row was updated.
  RawConnection(path_).execute("UPDATE ETags SET requestedAt = '2001-02-03 04:05:06';");

  EXPECT_EQ(first.store(session_).result, DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_EQ(rowText("requestedAt", first), "2001-02-03 04:05:06");

  // Same URL and same tag with a different body: the tag alone must not be enough to call the row
  // up to date.
  const ETag changed("https://example.com/a", "\"v1\"", "second body", kSomeTime);
  EXPECT_EQ(changed.store(session_).result, DatabaseOperationResult::Updated);
  EXPECT_NE(rowText("requestedAt", first), "2001-02-03 04:05:06");
  // The change must replace the row of this URL and not add a second one.
  EXPECT_EQ(rowCount(), "1");

  const ETag retagged("https://example.com/a", "\"v2\"", "second body", kSomeTime);
  EXPECT_EQ(retagged.store(session_).result, DatabaseOperationResult::Updated);
  EXPECT_EQ(rowText("eTag", first), "\"v2\"");
}

TEST_F(ETagStorageTest, AnEmptyTagIsInvalidAndNothingIsWritten) {
  // The message ends in the text of describe, which is why it shows the empty tag and the 3 bytes
  // of "abc".
  const ETag untagged = ETag::fromUrlHash("0123456789abcdef0123456789abcdef", "", "abc", kSomeTime);
  const auto outcome = untagged.store(session_);
  EXPECT_EQ(outcome.result, DatabaseOperationResult::InvalidData);
  EXPECT_EQ(
      outcome.message,
      "Cannot store an empty tag for URL hash=0123456789abcdef0123456789abcdef, ETag=, response size=3.");
  EXPECT_EQ(rowCount(), "0");
}

TEST_F(ETagStorageTest, AnAbsentEntryIsMissing) {
  ETag absent = ETag::fromUrlHash("ffffffffffffffffffffffffffffffff", "", {}, kSomeTime);
  const auto outcome = absent.retrieve(session_);
  EXPECT_EQ(outcome.result, DatabaseOperationResult::MissingEntity);
  EXPECT_EQ(outcome.message,
            "Could not find any ETag information for URL hash 'ffffffffffffffffffffffffffffffff'");
  // A failed retrieve must not fill in the record.
  EXPECT_TRUE(absent.eTag.empty());
}

TEST_F(ETagStorageTest, QuotesAndSqlInTagsAndUrlsAreStoredUnchanged) {
  // The URL never reaches the SQL text, as only its digest is bound, whereas the tag is stored as
  // it stands. Both contain a closing quote and a further statement, so the row count at the end
  // also shows that the table and its row survived.
  const std::string url = "https://example.com/a'b\"c?q=1'); DROP TABLE ETags; --";
  const std::string tag = "W/\"x'); DELETE FROM ETags; --\"";
  sql_fundamentals::DatabaseStream::store(session_, ETag(url, tag, "body '\"", kSomeTime));

  ETag read(url, "", {}, kSomeTime);
  ASSERT_TRUE(sql_fundamentals::DatabaseStream::exists(session_, read));
  sql_fundamentals::DatabaseStream::retrieve(session_, read);
  EXPECT_EQ(read.eTag, tag);
  EXPECT_EQ(read.response, QByteArray("body '\""));
  EXPECT_EQ(rowCount(), "1");
}

// Needs no table, because the inherited remove throws before it uses the session.
TEST(ETagEntityTest, RemoveIsNotImplemented) {
  QTemporaryDir folder;
  DatabaseSession session("ETags", folder.filePath("etags.db").toStdString(), 1000ms, 60s);
  try {
    ETag("https://example.com/", "\"v1\"", {}, kSomeTime).remove(session);
    FAIL() << "remove did not throw.";
  } catch (const std::logic_error& error) {
    // The name is that of the derived class, although remove is implemented in Entity.
    EXPECT_STREQ(error.what(), "Entity 'lum::etags_caching::ETag' does not implement remove.");
  }
}

}  // namespace
}  // namespace lum::etags_caching
