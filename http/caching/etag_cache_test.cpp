/*
 * Runs the cache through the two steps of a real exchange: prepared looks an entry up and puts it
 * into a request context, and answer fills the response and applies the cache. The results are
 * checked in the response, in the captured log and in the database file, which is read through a
 * raw connection that bypasses the cache. Database files exist just in tests that call
 * createDatabases; the others use their absence to provoke or detect an open. Changing the file
 * between prepared and answer shows what still works from the entry in memory.
 */
#include "http/caching/etag_cache.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/environment/known_folders.h"
#include "http/storage/etags_db.h"
#include "http/storage/storage_test_support.h"
#include "http/values/http_enums.h"
#include "http/values/http_request.h"
#include "http/values/http_status_code.h"
#include "tests/support/log_capture.h"
#include "tests/support/registered_channels.h"
#include "tests/support/temporary_user_folders.h"

namespace lum::etags_caching {
namespace {

using http::HttpMethod;
using http::HttpRequest;
using http::HttpStatusCode;
using http::internals::RequestContext;
using sql_fundamentals::testing::RawConnection;

// The cache reads the filled response; of the reply only its error and headers.
class UnreadReply : public QNetworkReply {
 public:
  // abort and readData are pure virtual in Qt's base classes, so both need a body for the class to
  // be instantiated, although the cache calls neither.
  void abort() override {}
  using QNetworkReply::setError;
  using QNetworkReply::setRawHeader;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
};

// Calls with the same arguments give the same URL, so a later request finds the row that an
// earlier one stored. The method and useETags can be varied to step outside the cache.
HttpRequest catalogueRequest(HttpMethod method = HttpMethod::Get, bool useETags = true) {
  HttpRequest request(HttpRequest::AuthenticationMode::None, HttpRequest::Priority::Medium);
  request.url.scheme = http::Scheme::Https;
  request.url.host = "example.com";
  request.url.port = std::uint16_t{443};
  request.path = "v1/catalogue";
  // A recognisable value, which the first test searches for in the log to prove that it was
  // masked.
  request.query.add("client_id", "abcdefghijkl");
  request.method = method;
  request.useETags = useETags;
  return request;
}

class ETagCacheTest : public ::testing::Test {
 protected:
  const fundamentals::Optional<std::string> abc_{std::string("abc")};
  // Holds no value at all, which is different from an empty string: a client without a suffix
  // takes no part, while an empty suffix selects a database of its own.
  const fundamentals::Optional<std::string> noSuffix_;

  void createDatabases() const {
    // SQLite does not create missing folders, so the folder has to come first. A failed ASSERT
    // returns from this helper only; the calling test goes on.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(environment::clientProgramDataPath() + "/storage")));
    sql_fundamentals::testing::createETagsTable(etagsDbPath("").string());
    // Two files are set up so that a test can also show that the other one stayed empty.
    sql_fundamentals::testing::createETagsTable(etagsDbPath("abc").string());
  }

  static std::string rows(const std::string& suffix) {
    // The count comes back as text, so tests compare it with "0" or "1" in quotes.
    return RawConnection(etagsDbPath(suffix).string()).queryText("SELECT COUNT(*) FROM ETags;");
  }

  // What the sender does before sending: look the entry up and send its tag.
  static RequestContext prepared(const HttpRequest& request,
                                 const fundamentals::Optional<std::string>& suffix) {
    RequestContext context(request, nullptr);
    // setETag also provides the "If-None-Match" header, which the tests expect to be present but
    // empty when the lookup found no tag.
    context.setETag(retrieveETag(context.url, context.maskedUrl, context, suffix));
    return context;
  }

  // What the processor does with a reply: fill the response, then apply the cache.
  void answer(RequestContext& context, HttpStatusCode status, const std::string& eTag, const QByteArray& body,
              const fundamentals::Optional<std::string>& suffix) {
    context.response.statusCode = status;
    context.response.content = body;
    // Gives the reply a header that a cached answer must keep, since just the status and the body
    // are replaced.
    context.response.headers.add("Date", "Mon, 01 Jan 2024 00:00:00 GMT");
    // An empty argument stands for a reply without the header, not for a header with an empty
    // value.
    if (!eTag.empty()) context.response.headers.add("ETag", eTag);
    applyETag(context, reply_, suffix);
  }

  // A first GET, answered 200 with a tag, fills the cache.
  void cacheCatalogue(const fundamentals::Optional<std::string>& suffix) {
    // createDatabases has to run first. Without the file the store would fail with no more than a
    // log line, and the test would go on with an empty cache.
    RequestContext first = prepared(catalogueRequest(), suffix);
    answer(first, HttpStatusCode::Ok, "\"v1\"", "catalogue body", suffix);
  }

  lum::testing::TemporaryUserFolders programData_;
  // Has neither an error nor a length, so isWhole accepts it and answer never runs into the
  // refusal of incomplete bodies.
  UnreadReply reply_;
  // Collects over the whole test; a check that something was not logged may need clear beforehand,
  // or messages from the preparation would count.
  lum::testing::LogCapture capture_;
};

TEST_F(ETagCacheTest, AGetStoresTagAndBodyAndTheNextGetSendsTheTag) {
  createDatabases();
  const lum::testing::RegisteredChannels channels({"HttpTraffic", "Database"});
  RequestContext first = prepared(catalogueRequest(), abc_);
  EXPECT_EQ(first.request.headers.find("If-None-Match")->second, "");
  // Taken before the answer: the log lines of the lookup, the store and the second lookup must all
  // show this same hash.
  const std::string hash = first.eTag.value().requestUrlHash;
  EXPECT_TRUE(capture_.contains("Request '" + first.maskedUrl + "' (hash=" + hash +
                                ") has no ETag stored. Proceeding without it."));

  answer(first, HttpStatusCode::Ok, "\"v1\"", "catalogue body", abc_);

  EXPECT_EQ(first.response.statusCode.value(), HttpStatusCode::Ok);
  EXPECT_EQ(first.response.content, QByteArray("catalogue body"));
  // The row must land in the file of the client's own suffix and leave the one for the empty
  // suffix untouched.
  EXPECT_EQ(rows("abc"), "1");
  EXPECT_EQ(rows(""), "0");
  EXPECT_TRUE(capture_.contains("Storing ETag '\"v1\"' for request [" + std::to_string(first.request.id) +
                                "] '" + first.maskedUrl + "' (" + hash + ")."));
  EXPECT_TRUE(capture_.contains("Taking lock for session HttpClient::performRequest Store ETag for " +
                                first.maskedUrl + "."));

  // A new context shares nothing with the first one in memory, so its tag and body can come from
  // the database only.
  const RequestContext second = prepared(catalogueRequest(), abc_);
  EXPECT_EQ(second.request.headers.find("If-None-Match")->second, "\"v1\"");
  EXPECT_EQ(second.eTag.value().response, QByteArray("catalogue body"));
  EXPECT_TRUE(
      capture_.contains("Found ETag '\"v1\"' for request '" + second.maskedUrl + "' (hash=" + hash + ")."));
  // Covers the session names too, since these are logged with the URL in them.
  EXPECT_FALSE(capture_.contains("abcdefghijkl")) << "A log line showed the client id.";
}

TEST_F(ETagCacheTest, ANotModifiedAnswerIsServedFromTheStoredBodyAsOk) {
  createDatabases();
  cacheCatalogue(abc_);
  RawConnection(etagsDbPath("abc").string()).execute("UPDATE ETags SET requestedAt = '2001-02-03 04:05:06';");

  RequestContext context = prepared(catalogueRequest(), abc_);
  answer(context, HttpStatusCode::NotModified, "", "", abc_);

  EXPECT_EQ(context.response.statusCode.value(), HttpStatusCode::Ok);
  EXPECT_EQ(context.response.content, QByteArray("catalogue body"));
  // Just the "Date" of the 304 is there: the "ETag" header of the first answer is not stored as a
  // header and does not come back with the body.
  ASSERT_EQ(context.response.headers.size(), 1U);
  EXPECT_EQ(context.response.headers.find("Date")->second, "Mon, 01 Jan 2024 00:00:00 GMT");
  EXPECT_EQ(RawConnection(etagsDbPath("abc").string()).queryText("SELECT requestedAt FROM ETags;"),
            "2001-02-03 04:05:06");
}

TEST_F(ETagCacheTest, AnEmptySuffixUsesEtagsDb) {
  createDatabases();
  // An Optional that holds an empty string passes the hasValue check in usesCache, unlike
  // noSuffix_.
  const fundamentals::Optional<std::string> empty{std::string()};
  cacheCatalogue(empty);
  EXPECT_EQ(rows(""), "1");
  EXPECT_EQ(rows("abc"), "0");
  EXPECT_EQ(prepared(catalogueRequest(), empty).eTag.value().eTag, "\"v1\"");
}

TEST_F(ETagCacheTest, OnlyOkAndAcceptedAnswersWithATagAreStored) {
  createDatabases();
  const struct {
    HttpStatusCode status;
    bool stored;
  } cases[] = {{HttpStatusCode::Ok, true},
               {HttpStatusCode::Accepted, true},
               {HttpStatusCode::Created, false},
               {HttpStatusCode::NotFound, false}};
  for (const auto& test : cases) {
    SCOPED_TRACE(static_cast<int>(test.status));
    // Each case starts from an empty table, so a count of "1" can come from its own store only.
    RawConnection(etagsDbPath("abc").string()).execute("DELETE FROM ETags;");
    RequestContext context = prepared(catalogueRequest(), abc_);
    context.response.statusCode = test.status;
    context.response.headers.add("ETag", "\"v1\"");
    // Called directly and not through applyETag, which would catch an exception and log it. False
    // is right even for the stored cases, because true is kept for a 304 that the entry answers.
    EXPECT_FALSE(storeETag(context, context.eTag.value(), context.maskedUrl, abc_));
    EXPECT_EQ(rows("abc"), test.stored ? "1" : "0");
  }
}

TEST_F(ETagCacheTest, AnOkAnswerWithoutATagStoresNothing) {
  createDatabases();
  const lum::testing::RegisteredChannels channels({"HttpTraffic", "Database"});
  RequestContext context = prepared(catalogueRequest(), abc_);
  // The database is there and the status qualifies, so the missing header is the one reason left
  // for storing nothing.
  answer(context, HttpStatusCode::Ok, "", "body", abc_);
  EXPECT_EQ(rows("abc"), "0");
  EXPECT_TRUE(capture_.contains("Received no ETag for request [" + std::to_string(context.request.id) +
                                "] '" + context.maskedUrl + "'."));
}

TEST_F(ETagCacheTest, ANotModifiedAnswerWithoutASentTagIsPassedOnAfterAWarning) {
  createDatabases();
  // The table is empty, so the entry has no tag and no body. A 304 to such a request can't be
  // answered and must reach the caller unchanged.
  RequestContext context = prepared(catalogueRequest(), abc_);
  answer(context, HttpStatusCode::NotModified, "", "", abc_);
  EXPECT_EQ(context.response.statusCode.value(), HttpStatusCode::NotModified);
  EXPECT_TRUE(context.response.content.isEmpty());
  EXPECT_TRUE(capture_.contains("Received HTTP 304 (Not Modified) without sending an ETag for request [" +
                                std::to_string(context.request.id) + "] '" + context.maskedUrl + "'."));
}

// No database file exists, so any attempt to open one would fail and be logged or thrown.
TEST_F(ETagCacheTest, RequestsOutsideTheCacheNeverOpenTheDatabase) {
  const lum::testing::RegisteredChannels channels({"HttpTraffic", "Database"});
  const struct {
    const char* what;
    HttpRequest request;
    fundamentals::Optional<std::string> suffix;
  } cases[] = {{"a POST", catalogueRequest(HttpMethod::Post), abc_},
               {"a GET without useETags", catalogueRequest(HttpMethod::Get, false), abc_},
               {"a client without suffix", catalogueRequest(), noSuffix_}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    // Keeps the messages of one case from deciding the checks of the next.
    capture_.clear();
    RequestContext context = prepared(test.request, test.suffix);
    EXPECT_EQ(context.request.headers.find("If-None-Match")->second, "");
    // applyETag logs standard exceptions instead of throwing them, so this alone would not reveal
    // an attempt to open the database; the log checks below do.
    EXPECT_NO_THROW(answer(context, HttpStatusCode::Ok, "\"v1\"", "body", test.suffix));
    // The same context gets a second answer, which overwrites the status and body of the first. It
    // must stay a 304, as these requests never received an entry with a tag.
    EXPECT_NO_THROW(answer(context, HttpStatusCode::NotModified, "", "", test.suffix));
    EXPECT_EQ(context.response.statusCode.value(), HttpStatusCode::NotModified);
    EXPECT_FALSE(capture_.contains("lock for session"));
    // Stricter than the check before it: even the notes about a missing or found tag must not
    // appear, since usesCache turns the request away before them.
    EXPECT_FALSE(capture_.contains("ETag"));
  }
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(environment::clientProgramDataPath() + "/storage")));
}

TEST_F(ETagCacheTest, AFailedLookupLetsTheRequestGoWithoutATag) {
  // createDatabases is left out on purpose, so the open inside retrieveETag throws. The entry was
  // built before that and still carries the hash, which the log line below shows.
  const RequestContext context = prepared(catalogueRequest(), abc_);
  EXPECT_EQ(context.request.headers.find("If-None-Match")->second, "");
  EXPECT_TRUE(capture_.contains("Failed to retrieve ETag for request '" + context.maskedUrl +
                                "' (hash=" + context.eTag.value().requestUrlHash + "): "));
  EXPECT_TRUE(capture_.contains("Creating ETags DB session failed"));
  EXPECT_TRUE(capture_.contains(". Proceeding without ETag."));
}

TEST_F(ETagCacheTest, ADatabaseErrorStillAnswersANotModifiedFromTheRecord) {
  createDatabases();
  cacheCatalogue(abc_);
  RequestContext context = prepared(catalogueRequest(), abc_);
  // The lookup has already copied the body into the context. The file can still be opened, but
  // storing fails for want of the table, which leads to the handler for database errors.
  RawConnection(etagsDbPath("abc").string()).execute("DROP TABLE ETags;");

  answer(context, HttpStatusCode::NotModified, "", "", abc_);

  EXPECT_TRUE(
      capture_.contains("Can't store eTag to database during performRequest. Database access failed. "));
  EXPECT_EQ(context.response.statusCode.value(), HttpStatusCode::Ok);
  EXPECT_EQ(context.response.content, QByteArray("catalogue body"));
}

TEST_F(ETagCacheTest, ADatabaseErrorWhileStoringAnOkAnswerLeavesTheAnswerAsItCame) {
  createDatabases();
  RequestContext context = prepared(catalogueRequest(), abc_);
  // The open succeeds and the store fails, as for a 304, but here the entry has nothing to offer
  // and the fresh body must survive.
  RawConnection(etagsDbPath("abc").string()).execute("DROP TABLE ETags;");

  answer(context, HttpStatusCode::Ok, "\"v1\"", "fresh body", abc_);

  EXPECT_TRUE(
      capture_.contains("Can't store eTag to database during performRequest. Database access failed. "));
  EXPECT_EQ(context.response.statusCode.value(), HttpStatusCode::Ok);
  EXPECT_EQ(context.response.content, QByteArray("fresh body"));
}

TEST_F(ETagCacheTest, ADatabaseThatCannotBeOpenedLeavesTheAnswerAsItCame) {
  RequestContext context = prepared(catalogueRequest(), abc_);
  // The second warning below shows that a missing file does not switch the cache off: after the
  // failed lookup, the store tries to open the database again. This failure arrives in the general
  // handler, not in the one for database errors.
  EXPECT_NO_THROW(answer(context, HttpStatusCode::Ok, "\"v1\"", "fresh body", abc_));
  EXPECT_EQ(context.response.statusCode.value(), HttpStatusCode::Ok);
  EXPECT_EQ(context.response.content, QByteArray("fresh body"));
  EXPECT_TRUE(capture_.contains("The ETag cache failed for request [" + std::to_string(context.request.id) +
                                "] '" + context.maskedUrl + "'; the response is passed on as received. "));
  EXPECT_TRUE(capture_.contains("Creating ETags DB session failed"));
}

TEST_F(ETagCacheTest, AReplyThatDidNotArriveWholeIsNotStored) {
  createDatabases();
  const lum::testing::RegisteredChannels channels({"HttpTraffic", "Database"});
  const struct {
    const char* what;
    QNetworkReply::NetworkError error;
    // A null pointer in either text field means that the reply does not carry that header.
    const char* contentLength;
    const char* contentEncoding;
    bool stored;
  } cases[] = {
      {"the connection was closed", QNetworkReply::RemoteHostClosedError, nullptr, nullptr, false},
      {"the transfer timed out", QNetworkReply::OperationCanceledError, nullptr, nullptr, false},
      {"shorter than announced", QNetworkReply::NoError, "1000", nullptr, false},
      {"shorter than announced, identity", QNetworkReply::NoError, "1000", "identity", false},
      {"as long as announced", QNetworkReply::NoError, "10", nullptr, true},
      {"decompressed", QNetworkReply::NoError, "1000", "gzip", true},
      {"no length announced", QNetworkReply::NoError, nullptr, nullptr, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    RawConnection(etagsDbPath("abc").string()).execute("DELETE FROM ETags;");
    capture_.clear();
    // A new reply for each case, because an error or header set for one would otherwise remain for
    // the next.
    UnreadReply reply;
    // QNetworkReply keeps setError and setRawHeader protected; the using declarations in
    // UnreadReply open them to the test.
    reply.setError(test.error, "");
    // Qt also parses a known raw header, so isWhole can read this one as a number through
    // ContentLengthHeader.
    if (test.contentLength) reply.setRawHeader("Content-Length", test.contentLength);
    if (test.contentEncoding) reply.setRawHeader("Content-Encoding", test.contentEncoding);
    RequestContext context = prepared(catalogueRequest(), abc_);
    context.response.statusCode = HttpStatusCode::Ok;
    // Ten bytes: fewer than the 1000 announced in some cases, and just enough where 10 are
    // announced. With gzip the 1000 is not compared at all.
    context.response.content = "0123456789";
    context.response.headers.add("ETag", "\"v1\"");

    applyETag(context, reply, abc_);

    EXPECT_EQ(rows("abc"), test.stored ? "1" : "0");
    // Refusing to store must not change what the caller gets, so the body is the same in each
    // case.
    EXPECT_EQ(context.response.content, QByteArray("0123456789"));
    // The refusal has to be logged exactly when nothing was stored, so a silent refusal fails the
    // test as well as a needless message.
    EXPECT_EQ(capture_.contains("Not caching the reply to request [" + std::to_string(context.request.id) +
                                "] '" + context.maskedUrl + "': its body did not arrive whole."),
              !test.stored);
  }
}

TEST_F(ETagCacheTest, ANotModifiedAnswerWhoseUpdateFailsIsAnsweredFromTheEntryReadBeforeSending) {
  createDatabases();
  cacheCatalogue(abc_);
  RequestContext context = prepared(catalogueRequest(), abc_);
  // Without a tag in the request the 304 would be passed on as it came, and the checks below would
  // test something else.
  ASSERT_EQ(context.request.headers.find("If-None-Match")->second, "\"v1\"");
  // The stored body is no zlib stream any more.
  RawConnection(etagsDbPath("abc").string())
      .execute("UPDATE ETags SET response = x'00112233', requestedAt = '2001-02-03 04:05:06';");
  // Drops the messages of the lookup before sending, so that the last check sees just what the
  // store logged.
  capture_.clear();

  EXPECT_NO_THROW(answer(context, HttpStatusCode::NotModified, "", "", abc_));

  EXPECT_EQ(context.response.statusCode.value(), HttpStatusCode::Ok);
  EXPECT_EQ(context.response.content, QByteArray("catalogue body"));
  EXPECT_TRUE(capture_.contains("The ETag cache failed for request [" + std::to_string(context.request.id) +
                                "] '" + context.maskedUrl +
                                "'; the 304 is answered from the entry read before sending. "));
  RawConnection stored(etagsDbPath("abc").string());
  // The length is given because the first byte is zero: built from the pointer alone, the string
  // would end there and be empty. The unchanged blob shows that the failed store did not write
  // over the row.
  EXPECT_EQ(stored.queryBlob("SELECT response FROM ETags;"), std::string("\x00\x11\x22\x33", 4));
  EXPECT_EQ(stored.queryText("SELECT requestedAt FROM ETags;"), "2001-02-03 04:05:06");
  // The stored row is read once inside the store's own attempt, not by a retrying read of its own.
  EXPECT_FALSE(capture_.contains("DatabaseStream::retrieve")) << "a nested retrying read";
}

TEST_F(ETagCacheTest, ANotModifiedAnswerWhoseDatabaseVanishedIsAnsweredFromTheEntryReadBeforeSending) {
  createDatabases();
  cacheCatalogue(abc_);
  RequestContext context = prepared(catalogueRequest(), abc_);
  // The file goes after the lookup and before the answer, so the store fails on opening, while the
  // body is already in the context.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(etagsDbPath("abc").string())));

  EXPECT_NO_THROW(answer(context, HttpStatusCode::NotModified, "", "", abc_));

  EXPECT_EQ(context.response.statusCode.value(), HttpStatusCode::Ok);
  EXPECT_EQ(context.response.content, QByteArray("catalogue body"));
  EXPECT_TRUE(capture_.contains("the 304 is answered from the entry read before sending. "));
  EXPECT_TRUE(capture_.contains("Creating ETags DB session failed"));
}

TEST_F(ETagCacheTest, RequestsThatCarryAuthorisationAreNeverCached) {
  createDatabases();
  // Fills the cache for the plain URL. The cases with a header or a mode use that same URL, so
  // they would find this body if the key alone decided.
  cacheCatalogue(abc_);
  const lum::testing::RegisteredChannels channels({"HttpTraffic", "Database"});
  const auto withHeader = [] {
    HttpRequest request = catalogueRequest();
    // Written in lower case, while the cache asks for "Authorization": the header lookup must not
    // depend on case.
    request.headers.add("authorization", "Bearer abc.def");
    return request;
  };
  const auto withParameter = [](const char* name) {
    HttpRequest request = catalogueRequest();
    request.query.add(name, "secret");
    return request;
  };
  const auto withMode = [] {
    HttpRequest request = catalogueRequest();
    // No "Authorization" header is added here, so the mode alone has to keep the request out of
    // the cache.
    request.authenticationMode = HttpRequest::AuthenticationMode::Header;
    return request;
  };
  const struct {
    const char* what;
    HttpRequest request;
  } cases[] = {{"a bearer header", withHeader()},
               {"a token parameter", withParameter("token")},
               {"an encoded token parameter", withParameter("%54oken")},
               {"an authentication mode", withMode()}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    capture_.clear();
    RequestContext context = prepared(test.request, abc_);
    EXPECT_EQ(context.request.headers.find("If-None-Match")->second, "");
    EXPECT_TRUE(context.eTag.value().response.isEmpty());
    // The reading side: with no tag taken from the cache, even an unexpected 304 must not bring
    // out the stored body.
    answer(context, HttpStatusCode::NotModified, "", "", abc_);
    EXPECT_EQ(context.response.statusCode.value(), HttpStatusCode::NotModified);
    EXPECT_TRUE(context.response.content.isEmpty()) << "another user's body was served";

    // The writing side, in a fresh context: an answer that would otherwise qualify for storing,
    // with status 200 and a tag, must reach the caller but not the table.
    RequestContext fresh = prepared(test.request, abc_);
    answer(fresh, HttpStatusCode::Ok, "\"personal\"", "personal body", abc_);
    EXPECT_EQ(fresh.response.content, QByteArray("personal body"));
    EXPECT_FALSE(capture_.contains("lock for session"));
  }
  // One row with the old tag means that the personal answers neither added an entry nor replaced
  // the one for the same URL.
  EXPECT_EQ(rows("abc"), "1");
  EXPECT_EQ(RawConnection(etagsDbPath("abc").string()).queryText("SELECT eTag FROM ETags;"), "\"v1\"");
}

// Run in a child process: the cache stays off for the rest of the process that saw the failure.
class SwitchedOffETagCacheTest : public ETagCacheTest {
 protected:
  // In this style the child runs the test binary again and repeats the test up to EXPECT_EXIT, so
  // it sets up databases of its own and starts with the cache switched on.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  // Reports each failed expectation on standard error; the parent shows it.
  bool switchesOffAfterAFailedOpen() {
    bool passed = true;
    // Notes a failure and carries on, so one run reports each expectation that does not hold;
    // passed stays false once it has become false.
    const auto expect = [&](bool condition, const char* what) {
      if (!condition) std::fprintf(stderr, "Failed: %s\n", what);
      passed = passed && condition;
    };
    const lum::testing::RegisteredChannels channels({"Database"});

    // A copy of the database in a folder whose path is too long for SQLite: the file exists and cannot be
    // opened.
    const std::string copied = etagsDbPath("abc").string();
    // Each round adds 61 characters, a slash and a name of 60, which keeps single names short
    // while the whole path grows. From 40 characters it takes 18 rounds to reach 1138.
    QString folder = QString::fromStdString(programData_.allUsers());
    while (folder.size() < 1100) folder += "/" + QString(60, 'd');
    ::setenv("PROGRAMDATA", folder.toUtf8().constData(), 1);
    const QString unopenable = QString::fromStdString(etagsDbPath("abc").string());
    expect(QDir().mkpath(QFileInfo(unopenable).path()), "no long folder");
    expect(QFile::copy(QString::fromStdString(copied), unopenable), "no copy in the long folder");
    // The time is measured because a failed open that was retried at length would hold up the
    // request, even if its result were right.
    const auto started = std::chrono::steady_clock::now();
    const RequestContext failed = prepared(catalogueRequest(), abc_);
    const auto took = std::chrono::steady_clock::now() - started;
    ::setenv("PROGRAMDATA", programData_.allUsers().c_str(), 1);

    expect(took < std::chrono::seconds(10), "the failed open stalled the lookup");
    expect(failed.request.headers.find("If-None-Match")->second.empty(), "a tag after the failed open");
    // Exactly one, so that the failure is reported but not repeated.
    expect(capture_.count("the ETag cache is off until the program restarts.") == 1, "one warning");

    // The file opens again, but the cache leaves it alone.
    capture_.clear();
    // The path is the original one again, and its database holds the tag "v1". A lookup would
    // succeed, so an empty tag proves that none took place.
    RequestContext next = prepared(catalogueRequest(), abc_);
    expect(next.request.headers.find("If-None-Match")->second.empty(), "the entry was looked up again");
    // Would replace the row with "v2" if the store still ran; the last expectation checks that it
    // did not.
    answer(next, HttpStatusCode::Ok, "\"v2\"", "new body", abc_);
    expect(next.response.content == QByteArray("new body"), "the answer changed");
    // The third way to the database, which has to respect the switched-off state like the lookup
    // and the store.
    vacuumETagsDatabase(abc_);
    expect(!capture_.contains("lock for session"), "the database was opened again");
    expect(!capture_.contains("the ETag cache is off"), "a second warning");
    // The raw connection does not go through the cache, so it can still read the file and shows
    // that it was intact all along.
    expect(RawConnection(etagsDbPath("abc").string()).queryText("SELECT eTag FROM ETags;") == "\"v1\"",
           "the entry was replaced");
    return passed;
  }
};

TEST_F(SwitchedOffETagCacheTest, ADatabaseThatFailsToOpenSwitchesTheCacheOffWithoutAStall) {
  createDatabases();
  cacheCatalogue(abc_);
  // std::_Exit ends the child at once, without destructors or exit handlers, so its exit code
  // depends on the collected result alone. The parent process never sees the failed open, and its
  // cache stays on for later tests.
  EXPECT_EXIT(std::_Exit(switchesOffAfterAFailedOpen() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(ETagCacheTest, UrlsWithQuotesAndSqlAreCachedUnchanged) {
  createDatabases();
  HttpRequest request = catalogueRequest();
  request.path = "v1/it's \"quoted\"";
  // Would close a string literal and drop the table if the URL were pasted into a statement as
  // text.
  request.query.add("q", "'); DROP TABLE ETags; --");
  RequestContext first = prepared(request, abc_);
  // The tag has a quote and a comment sign as well, so the stored values are tested along with the
  // key.
  answer(first, HttpStatusCode::Ok, "W/\"x'; --\"", "body", abc_);

  const RequestContext second = prepared(request, abc_);
  EXPECT_EQ(second.eTag.value().eTag, "W/\"x'; --\"");
  EXPECT_EQ(second.eTag.value().response, QByteArray("body"));
  EXPECT_EQ(rows("abc"), "1");
  // A lookup for a different URL must come back empty, which shows that the unusual one did not
  // match more than itself.
  EXPECT_EQ(prepared(catalogueRequest(), abc_).eTag.value().eTag, "") << "Another URL found the entry.";
}

TEST_F(ETagCacheTest, VacuumingCompactsTheDatabaseAndLogsFailures) {
  createDatabases();
  cacheCatalogue(abc_);
  vacuumETagsDatabase(abc_);
  EXPECT_TRUE(capture_.contains("Vacuuming the ETags database."));
  EXPECT_FALSE(capture_.contains("Error while vacuuming"));
  // Vacuuming rewrites the file but must keep its entries.
  EXPECT_EQ(rows("abc"), "1");

  // The suffix becomes part of the path, so the slash leads to a folder that does not exist. The
  // open fails, and the error has to end in the log instead of reaching the caller.
  vacuumETagsDatabase(fundamentals::Optional<std::string>(std::string("missing/folder")));
  EXPECT_TRUE(capture_.contains("Error while vacuuming the ETags database. "));
}

}  // namespace
}  // namespace lum::etags_caching
