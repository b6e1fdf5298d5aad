/*
 * Sends requests through HttpClient and a real processor to a local HTTPS server, and checks both
 * what arrives on the wire and what the listeners hear. A typical test prepares the server's
 * answer, sends through a TestPair, blocks in waitForEnd until the RecordingListener has an
 * outcome, and then compares the recorded events with the server's recorded requests. The
 * certificates are made once for the suite, while the server and the clocks belong to each test's
 * fixture. Tests of scheduling and throttling advance the manual clocks and run scheduling passes
 * themselves; workers, notifications and network time-outs run in real time.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "http/certificates/certificates.h"
#include "http/storage/etags_db.h"
#include "http/transport/http_client.h"
#include "http/transport/http_client_test_pair_test_support.h"
#include "http/transport/request_queue_processor_test_support.h"
#include "http/values/manual_steady_clock_test_support.h"
#include "tests/servers/https_test_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/registered_channels.h"

namespace lum::http::internals {
namespace {

using namespace std::chrono_literals;
using lum::testing::HttpsTestServer;
using lum::testing::RecordedRequest;
using lum::testing::ServerAnswer;
using testing::isHttpDate;
using testing::ListenerEvent;
using testing::RecordingListener;
using ErrorType = ResponseListener::ErrorType;
using Kind = ListenerEvent::Kind;

// Requests from a sender wired to a real processor, answered by an HTTPS server on 127.0.0.1 that the
// process trusts through a test authority.
class HttpClientDispatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lum::testing::useTestClientSettings();
    // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a writable
    // buffer. Each run gets a folder of its own and does not meet the certificates of another.
    std::string pattern = (std::filesystem::temp_directory_path() / "lum-http-client-XXXXXX").string();
    folder_ = new std::string(::mkdtemp(pattern.data()));
    certificates_ = new lum::testing::TestCertificates(lum::testing::makeTestCertificates(*folder_));
    // The authority has to be loaded before the first request, or the handshake with the test
    // server would be refused.
    loadCertificates(certificates_->authorityCertificate);
  }
  static void TearDownTestSuite() {
    // The folder goes first, while the string that holds its path still exists.
    std::filesystem::remove_all(*folder_);
    delete certificates_;
    delete folder_;
  }

  HttpClientDispatchTest() : server_(*certificates_, 0, {}) {}

  // Makes a pair without an ETag database; the cache tests build their own TestPair with one. The
  // pair refers to the fixture's clocks, and as a local of the test it is destroyed before them.
  std::unique_ptr<testing::TestPair> makePair(fundamentals::Optional<std::string> userAgent = {}) {
    return std::make_unique<testing::TestPair>(1, clock_, std::move(userAgent),
                                               fundamentals::Optional<std::string>(), systemClock_);
  }

  HttpRequest request(const QString& path, HttpMethod method = HttpMethod::Get) {
    return testing::requestTo(server_.port(), path, method);
  }

  // Runs scheduling passes, moving the clock on by `step` before each, until `done` holds or `limit` passed.
  template <typename Condition>
  bool passUntil(testing::TestPair& pair, const Condition& done, std::chrono::milliseconds step = 0ms,
                 std::chrono::milliseconds limit = 10s) {
    // The limit is measured on the real clock, because the manual one stands still when `step` is
    // 0 and would never end the loop.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      // `done` is looked at first, so a condition that already holds succeeds without a pass, even
      // with no time left.
      if (std::chrono::steady_clock::now() > end) return false;
      clock_.advance(step);
      pair.schedulingPass();
      // Gives the worker and task threads time to act between passes. With the default limit that
      // makes at most about 1000 passes, so a step of 300 ms can move the manual clock by up to
      // roughly five minutes.
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  // Sends `sent` through the pair; the last thing its listener heard.
  static ListenerEvent lastHeard(testing::TestPair& pair, HttpRequest sent) {
    auto listener = std::make_shared<RecordingListener>();
    // `send` writes the common headers into the request it is given; since `sent` was taken by
    // value, the caller's request stays as it was.
    pair.client.send(sent, listener);
    return listener->waitForEnd().back();
  }

  // A GET of `path` that takes part in the ETag cache.
  ListenerEvent cachedGet(testing::TestPair& pair, const QString& path, std::int64_t timeout = 10) {
    HttpRequest sent = request(path);
    sent.useETags = true;
    // Counted in seconds: a request with a time-out of 1 ends after about one second.
    sent.timeout = timeout;
    return lastHeard(pair, sent);
  }

  // Reduces the events to their order, so that one comparison catches a missing, repeated or
  // misplaced notification.
  static std::vector<Kind> kinds(const std::vector<ListenerEvent>& events) {
    std::vector<Kind> result;
    for (const ListenerEvent& event : events) result.push_back(event.kind);
    return result;
  }

  // Plain pointers, so that the suite's set-up and tear-down decide when the objects are made and
  // destroyed, rather than static initialisation.
  static inline std::string* folder_ = nullptr;
  static inline lum::testing::TestCertificates* certificates_ = nullptr;
  // The steady clock decides when scheduled requests are due and paces the throttler's releases;
  // the system clock is the one Retry-After is compared with. A test can therefore let 120 seconds
  // pass without waiting for them.
  http::testing::ManualSteadyClock clock_;
  testing::ManualSystemClock systemClock_;
  HttpsTestServer server_;
};

TEST_F(HttpClientDispatchTest, CommonHeadersGoOutOnTheWire) {
  // For 0 no gzip or deflate bit is set, so addDefaultHeaders writes the header itself. 1 and 3
  // each share a bit with its mask, so it leaves the header to Qt, which unpacks a compressed
  // reply by itself only when it chose the header.
  const struct {
    std::uint32_t acceptedEncodings;
    const char* acceptEncoding;  // with gzip or deflate, the network layer's own
  } cases[] = {{0, "identity"}, {1, "gzip, deflate"}, {3, "gzip, deflate"}};
  for (const auto& tested : cases) {
    SCOPED_TRACE(tested.acceptedEncodings);
    // A server for each case, so that its record holds exactly the one request of that case.
    HttpsTestServer server(*certificates_, 0, {});
    auto pair = makePair(std::string("RADeveveveroru/4.2.0.4"));
    // Added before the first send, because the client's list of providers is not guarded by a
    // lock.
    pair->client.addHeadersProvider([] {
      return std::unordered_map<std::string, std::string>{{"X-Instance", "instance-1"},
                                                          {"X-Visit", "visit-2"}};
    });
    HttpRequest sent = testing::requestTo(server.port(), "clients/7/events");
    sent.acceptedEncodings = tested.acceptedEncodings;
    auto listener = std::make_shared<RecordingListener>();
    pair->client.send(sent, listener);
    ASSERT_EQ(kinds(listener->waitForEnd()), (std::vector<Kind>{Kind::Started, Kind::Finished}));

    const std::vector<RecordedRequest> received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_EQ(received[0].target, "/clients/7/events");
    EXPECT_EQ(received[0].header("User-Agent"), "RADeveveveroru/4.2.0.4");
    EXPECT_EQ(received[0].header("X-Instance"), "instance-1");
    EXPECT_EQ(received[0].header("X-Visit"), "visit-2");
    EXPECT_EQ(received[0].header("Accept-Encoding"), tested.acceptEncoding);
    // Present and empty: no tag is stored for a client without a database.
    EXPECT_EQ(received[0].header("If-None-Match"), "");
    // value_or turns a missing header into an empty text, which is no date, so the check fails
    // instead of throwing. The schedule time is written in the caller's `send`, the send time
    // later, when the request goes out.
    EXPECT_TRUE(isHttpDate(received[0].header("X-Schedule-Time").value_or("")));
    EXPECT_TRUE(isHttpDate(received[0].header("X-Send-Time").value_or("")));
  }
}

TEST_F(HttpClientDispatchTest, ABodyGoesWithTheFormTypeUnlessTheRequestNamesItsOwn) {
  // A null contentType stands for a request that names none; the form type is then expected, for
  // PUT as well as for POST.
  const struct {
    HttpMethod method;
    const char* contentType;
    const char* expectedType;
    const char* methodText;
  } cases[] = {{HttpMethod::Post, nullptr, "application/x-www-form-urlencoded", "POST"},
               {HttpMethod::Post, "application/json", "application/json", "POST"},
               {HttpMethod::Put, nullptr, "application/x-www-form-urlencoded", "PUT"}};
  auto pair = makePair();
  for (const auto& tested : cases) {
    HttpRequest sent = request("events", tested.method);
    sent.content = R"({"type":"launcher skipped"})";
    if (tested.contentType != nullptr) sent.headers.add("Content-Type", tested.contentType);
    auto listener = std::make_shared<RecordingListener>();
    pair->client.send(sent, listener);
    // Waiting for each request before sending the next keeps the server's record in the order of
    // the cases, which the comparison by index below relies on.
    listener->waitForEnd();
  }
  const std::vector<RecordedRequest> received = server_.requests();
  ASSERT_EQ(received.size(), std::size(cases));
  for (std::size_t index = 0; index < received.size(); ++index) {
    EXPECT_EQ(received[index].method, cases[index].methodText);
    EXPECT_EQ(received[index].header("Content-Type"), cases[index].expectedType);
    // The body is 27 bytes long: 8 for the opening brace, the key and the colon, 18 for the quoted
    // value and 1 for the closing brace.
    EXPECT_EQ(received[index].header("Content-Length"), "27");
    EXPECT_EQ(received[index].body, R"({"type":"launcher skipped"})");
  }
}

TEST_F(HttpClientDispatchTest, ARequestSentTwiceShowsTheLaterValuesOnTheWire) {
  auto pair = makePair();
  // Needs no lock: the provider runs inside `send`, on the test's own thread.
  int calls = 0;
  pair->client.addHeadersProvider([&calls] {
    return std::unordered_map<std::string, std::string>{{"X-Count", std::to_string(++calls)}};
  });
  // One object is sent in both rounds. addDefaultHeaders writes into it, so in the second round
  // X-Count 2 is added to a request that still carries 1 from the first, and the wire has to show
  // 2.
  HttpRequest sent = request("again");
  for (int round = 0; round < 2; ++round) {
    auto listener = std::make_shared<RecordingListener>();
    pair->client.send(sent, listener);
    listener->waitForEnd();
  }
  const std::vector<RecordedRequest> received = server_.requests();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].header("X-Count"), "1");
  EXPECT_EQ(received[1].header("X-Count"), "2");
}

TEST_F(HttpClientDispatchTest, TheListenerHearsStartOnTheWorkerThenTheOutcomeOnceOnATaskThread) {
  // A 404 is an answer like any other: the listener hears onFinished with the status, not onError.
  server_.setAnswer({.status = 404, .body = "missing"});
  auto listener = std::make_shared<RecordingListener>();
  HttpRequest sent = request("absent");
  {
    auto pair = makePair();
    pair->client.send(sent, listener);
    listener->waitForEnd();
  }  // destroying the sender waits for its notifications: no call can come later
  const std::vector<ListenerEvent> events = listener->events();
  ASSERT_EQ(kinds(events), (std::vector<Kind>{Kind::Started, Kind::Finished}));
  EXPECT_EQ(events[0].request.id, sent.id);
  // Three different threads are expected: the test's own, the worker that calls onStarted, and the
  // task that delivers the outcome. A slow listener thus holds up neither the caller nor, at the
  // end, the worker.
  EXPECT_NE(events[0].thread, std::this_thread::get_id());
  EXPECT_NE(events[1].thread, events[0].thread);
  EXPECT_NE(events[1].thread, std::this_thread::get_id());
  const HttpResponse& response = events[1].response.value();
  EXPECT_EQ(response.statusCode, HttpStatusCode::NotFound);
  EXPECT_EQ(response.content, "missing");
  // The response names the request it belongs to, and the id is still the one of the caller's
  // object although the request was copied on its way.
  EXPECT_EQ(response.requestId, sent.id);
  // The listener sees the request as it went out, with its send time.
  EXPECT_TRUE(isHttpDate(testing::headerValues(events[1].request.headers, "X-Send-Time").at(0)));
}

TEST_F(HttpClientDispatchTest, AFillerCompletesARequestWithoutPathJustBeforeItIsSent) {
  auto pair = makePair();
  int calls = 0;
  // Works on the worker's copy of the request, so the path and query set here show on the wire but
  // not in the caller's object.
  const auto filler = HttpRequest::Filler([&calls](HttpRequest& request) {
    ++calls;
    request.path = "filled";
    request.query.add("page", "2");
    return HttpRequest::FillResult::Success;
  });
  // The empty path is filled and becomes "/filled?page=2"; "given" already has a path, so the same
  // filler is not called for it and `calls` stays at 1.
  for (const QString& path : {QString(), QString("given")}) {
    HttpRequest sent = request(path);
    sent.filler = filler;
    auto listener = std::make_shared<RecordingListener>();
    pair->client.send(sent, listener);
    EXPECT_EQ(listener->waitForEnd().back().kind, Kind::Finished);
  }
  EXPECT_EQ(calls, 1);
  std::vector<std::string> targets;
  for (const RecordedRequest& received : server_.requests()) targets.push_back(received.target);
  EXPECT_EQ(targets, (std::vector<std::string>{"/filled?page=2", "/given"}));
}

TEST_F(HttpClientDispatchTest, RequestsThatCannotGoEndWithAnErrorAndNeverReachTheServer) {
  using FillResult = HttpRequest::FillResult;
  // Builds a preparation step whose filler returns `result` and leaves the request untouched, so
  // the outcome depends on the result alone.
  const auto fillingWith = [](FillResult result) {
    return [result](HttpRequest& request) {
      request.filler = HttpRequest::Filler([result](HttpRequest&) { return result; });
    };
  };
  // The cases stop at different points. Fill results end the request in prepareAndSend, where 9
  // makes fillError throw and so becomes Other. An unknown priority or method passes the log line
  // and fails while the reply is being created. An aborted or paused request is caught before the
  // log line.
  const struct {
    const char* name;
    std::function<void(HttpRequest&)> prepare;
    ErrorType error;
    // Only a request that gets as far as creating its reply is logged as sent.
    bool logsSending = false;
  } cases[] = {
      {"not authorised", fillingWith(FillResult::NotAuthorizedError), ErrorType::NotAuthorizedError},
      {"server problem", fillingWith(FillResult::ServerProblemError), ErrorType::ServerProblemError},
      {"connection problem", fillingWith(FillResult::ConnectionProblemError),
       ErrorType::ConnectionProblemError},
      {"retries", fillingWith(FillResult::RetriesCountReached), ErrorType::RetriesCountReached},
      {"unknown fill result", fillingWith(static_cast<FillResult>(9)), ErrorType::Other},
      {"unknown priority", [](HttpRequest& r) { r.priority = static_cast<HttpRequest::Priority>(3); },
       ErrorType::Other, true},
      {"unknown method", [](HttpRequest& r) { r.method = HttpMethod::Unknown; }, ErrorType::Other, true},
      {"aborted", [](HttpRequest& r) { r.processingState->setAborted(true); },
       ErrorType::BrokenDueToPauseOrAbort},
      {"paused", [](HttpRequest& r) { r.processingState->setPaused(true); },
       ErrorType::BrokenDueToPauseOrAbort},
  };
  auto pair = makePair();
  lum::testing::RegisteredChannels channel({"HttpTraffic"});
  for (const auto& tested : cases) {
    SCOPED_TRACE(tested.name);
    // A new capture for each case, so that the "Sending" line of an earlier case cannot satisfy or
    // spoil the check below.
    lum::testing::LogCapture capture;
    // A filler is only called for a request whose path is still empty.
    HttpRequest sent = request(tested.logsSending ? "items" : "");
    tested.prepare(sent);
    auto listener = std::make_shared<RecordingListener>();
    pair->client.send(sent, listener);
    const std::vector<ListenerEvent> events = listener->waitForEnd();
    ASSERT_EQ(kinds(events), (std::vector<Kind>{Kind::Started, Kind::Error}));
    EXPECT_EQ(events[1].error, tested.error);
    // An error after the start carries a response object, but one without a status code, because
    // no answer was received.
    EXPECT_FALSE(events[1].response.value().statusCode.hasValue());
    EXPECT_EQ(capture.contains("Sending Normal priority request"), tested.logsSending);
  }
  // Looked at once after all cases: a single request from any of them would show here.
  EXPECT_TRUE(server_.requests().empty());
}

// A manager that marks the request aborted while its reply is being created, as a synchronous request
// that gives up at that moment does.
class AbortingManager : public QNetworkAccessManager {
 public:
  explicit AbortingManager(std::shared_ptr<HttpRequest::ProcessingState> state) : state_(std::move(state)) {}
  // Becomes null if the reply is deleted, so the test can tell a reply that still exists from one
  // that is gone.
  QPointer<QNetworkReply> reply;

 protected:
  QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                               QIODevice* data) override {
    // Set inside the creation of the reply, after prepareAndSend's first look at the state and
    // before its second, which is the only one that can notice it.
    state_->setAborted(true);
    reply = QNetworkAccessManager::createRequest(operation, request, data);
    return reply;
  }

 private:
  // Shared with the request's copies, so an abort set here is seen in the context that the client
  // is working on.
  std::shared_ptr<HttpRequest::ProcessingState> state_;
};

TEST_F(HttpClientDispatchTest, ARequestAbortedWhileItsReplyIsCreatedIsAbandoned) {
  lum::testing::LogCapture capture;
  testing::TestPair pair(0, clock_);
  auto listener = std::make_shared<RecordingListener>();
  HttpRequest sent = request("abandoned");
  pair.client.send(sent, listener);
  // The test takes the context off the queue and performs it itself, which lets it supply its own
  // manager and makes the abort happen at a fixed moment.
  const RequestContext queued = pair.processor.popRequest(0ms).value();
  auto* manager = new AbortingManager(sent.processingState);
  pair.client.onPerformRequest(queued, fundamentals::SharedQtPtr<QNetworkAccessManager>(manager));

  const std::vector<ListenerEvent> events = listener->waitForEnd();
  ASSERT_EQ(kinds(events), (std::vector<Kind>{Kind::Started, Kind::Error}));
  EXPECT_EQ(events[1].error, ErrorType::BrokenDueToPauseOrAbort);
  ASSERT_FALSE(manager->reply.isNull());
  // This is the error QNetworkReply::abort leaves behind, so it shows that the reply was cancelled
  // and not merely dropped.
  EXPECT_EQ(manager->reply->error(), QNetworkReply::OperationCanceledError);
  EXPECT_TRUE(capture.contains("Request was aborted after send request."));
  // The abort comes before the reply is handed to the processor, and nothing of the request may
  // have reached the server by then.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(HttpClientDispatchTest, ASentRequestIsLoggedWithItsKindThePendingCountAndItsDump) {
  auto pair = makePair();
  lum::testing::RegisteredChannels channel({"HttpTraffic"});
  lum::testing::LogCapture capture;
  HttpRequest sent = request("logged");
  // The log must not show the value in full: "abcdefghijkl" appears as "ab...kl", its first two
  // and last two characters.
  sent.query.add("token", "abcdefghijkl");
  auto listener = std::make_shared<RecordingListener>();
  pair->client.send(sent, listener);
  listener->waitForEnd();
  EXPECT_TRUE(capture.contains(
      fmt::format("Sending Normal priority request, ID {} -- https://127.0.0.1:{}/logged?token=ab...kl, "
                  "with 0 pending.",
                  sent.id, server_.port())));
  // The traffic settings of these tests ask for dumps; the one of the request shows it as it went out.
  EXPECT_TRUE(capture.contains(fmt::format("[HTTP REQUEST][ID {}]\nVersion: HTTP 1.1\nMethod: Get\n"
                                           "Url: https://127.0.0.1:{}/logged?token=ab...kl\n",
                                           sent.id, server_.port())));
  // This header is not among those `send` adds, so finding it in the dump shows that the dump was
  // taken from the request as finally prepared.
  EXPECT_TRUE(capture.contains("X-Send-Time:"));
}

TEST_F(HttpClientDispatchTest, SafeRedirectsAreFollowedAndOthersEndInAnError) {
  // Redirect targets are absolute URLs on this server. Only "/insecure" leaves https, and "/loop"
  // points back to itself.
  const std::string base = fmt::format("https://127.0.0.1:{}", server_.port());
  server_.answerPath("/moved", {.status = 307, .headers = {{"Location", base + "/target"}}});
  server_.answerPath(
      "/insecure",
      {.status = 302, .headers = {{"Location", fmt::format("http://127.0.0.1:{}/plain", server_.port())}}});
  server_.answerPath("/loop", {.status = 302, .headers = {{"Location", base + "/loop"}}});
  server_.answerPath("/target", {.status = 200, .body = "arrived"});
  auto pair = makePair();

  const auto outcome = [&](const QString& path) {
    auto listener = std::make_shared<RecordingListener>();
    HttpRequest sent = request(path);
    pair->client.send(sent, listener);
    return listener->waitForEnd().back();
  };
  const ListenerEvent moved = outcome("moved");
  ASSERT_EQ(moved.kind, Kind::Finished);
  // The listener hears only of the end of the chain: 200 and the target's body, not the 307 that
  // led there.
  EXPECT_EQ(moved.response.value().statusCode, HttpStatusCode::Ok);
  EXPECT_EQ(moved.response.value().content, "arrived");

  const ListenerEvent insecure = outcome("insecure");
  EXPECT_EQ(insecure.kind, Kind::Error);
  EXPECT_EQ(insecure.error, ErrorType::Other);

  const ListenerEvent loop = outcome("loop");
  EXPECT_EQ(loop.kind, Kind::Error);
  EXPECT_EQ(loop.error, ErrorType::Other);

  std::vector<std::string> targets;
  for (const RecordedRequest& received : server_.requests()) targets.push_back(received.target);
  // The target was really asked for, so the 200 above did not come from anywhere else.
  EXPECT_GE(std::count(targets.begin(), targets.end(), "/target"), 1);
  // The insecure target is never asked for.
  EXPECT_EQ(std::count(targets.begin(), targets.end(), "/plain"), 0);
  // The first request of the loop and the ten redirects it is allowed (the network layer may repeat a
  // request whose connection the server closed, so more may arrive).
  EXPECT_GE(std::count(targets.begin(), targets.end(), "/loop"), 11);
}

TEST_F(HttpClientDispatchTest, AuthorisationIsNeverRedirectedToAnotherOrigin) {
  // Same host but another port, which is enough to make it another origin.
  HttpsTestServer other(*certificates_, 0, {.status = 200, .body = "elsewhere"});
  const std::string here = fmt::format("https://127.0.0.1:{}", server_.port());
  const std::string there = fmt::format("https://127.0.0.1:{}", other.port());
  server_.answerPath("/away", {.status = 302, .headers = {{"Location", there + "/away"}}});
  server_.answerPath("/near", {.status = 302, .headers = {{"Location", here + "/arrived"}}});
  server_.answerPath("/arrived", {.status = 200, .body = "here"});
  // The rows separate the two conditions. Authorisation alone does not stop a redirect, as the one
  // within the origin finishes; another origin alone does not either, as the one without
  // authorisation arrives there. Only both together end in an error.
  const struct {
    const char* description;
    QString path;
    bool bearer;
    bool token;
    Kind outcome;
    std::size_t atTheOtherOrigin;
  } cases[] = {
      {"bearer header to another port", "away", true, false, Kind::Error, 0},
      {"token parameter to another port", "away", false, true, Kind::Error, 0},
      {"bearer header within the origin", "near", true, false, Kind::Finished, 0},
      {"no authorisation to another port", "away", false, false, Kind::Finished, 1},
  };
  auto pair = makePair();
  for (const auto& tested : cases) {
    SCOPED_TRACE(tested.description);
    HttpRequest sent = request(tested.path);
    if (tested.bearer) sent.headers.add("Authorization", "Bearer 0123456789abcdef");
    if (tested.token) sent.query.add("token", "0123456789abcdef");
    auto listener = std::make_shared<RecordingListener>();
    // The other server lives through all the cases, so each one is judged by how much the count
    // grew: by 0 for the first three and by 1 for the last.
    const std::size_t before = other.requests().size();
    pair->client.send(sent, listener);
    const std::vector<ListenerEvent> events = listener->waitForEnd();
    ASSERT_EQ(kinds(events).back(), tested.outcome);
    if (tested.outcome == Kind::Error) {
      EXPECT_EQ(events.back().error, ErrorType::Other);
    }
    EXPECT_EQ(other.requests().size() - before, tested.atTheOtherOrigin);
  }
  // Covers what did get through: the request of the last case must not carry a header left over
  // from an earlier one.
  for (const RecordedRequest& received : other.requests()) {
    EXPECT_EQ(received.header("Authorization"), std::nullopt);
  }
}

TEST_F(HttpClientDispatchTest, ABodyIsNeverRedirectedToAnotherOrigin) {
  HttpsTestServer other(*certificates_, 0, {.status = 200, .body = "elsewhere"});
  // 307 requires the method and the body to be repeated at the new address, so following it would
  // hand the form's tokens to the other server.
  server_.answerPath(
      "/token",
      {.status = 307, .headers = {{"Location", fmt::format("https://127.0.0.1:{}/token", other.port())}}});
  auto pair = makePair();
  HttpRequest sent = request("token", HttpMethod::Post);
  sent.content = "grant_type=refresh_token&refresh_token=0123456789abcdef&client_secret=fedcba9876543210";

  const ListenerEvent end = lastHeard(*pair, sent);

  ASSERT_EQ(end.kind, Kind::Error);
  EXPECT_EQ(end.error, ErrorType::Other);
  ASSERT_EQ(server_.requests().size(), 1u);
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(other.requests().empty()) << other.requests().front().body;
}

// The network layer also takes a host named only in the certificate's common name.
TEST_F(HttpClientDispatchTest, AServerNamedOnlyInItsCommonNameIsRefusedBeforeAnythingIsSent) {
  const struct {
    const char* name;
    std::string subjectAltName;
  } cases[] = {{"other-host", "DNS:other.example"}, {"no-alternative-names", ""}};
  auto pair = makePair();
  for (const auto& tested : cases) {
    SCOPED_TRACE(tested.name);
    // Signed by the authority the process already trusts, so only the name can be the reason for
    // the refusal.
    const lum::testing::TestCertificates named = lum::testing::makeServerCertificate(
        *certificates_, tested.name, {.subjectAltName = tested.subjectAltName});
    HttpsTestServer refusing(named, 0, {.status = 200, .body = "accepted"});
    // The second request would go over a connection kept from the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
      HttpRequest sent = testing::requestTo(refusing.port(), "token", HttpMethod::Post);
      sent.content = "refresh_token=0123456789abcdef";
      const ListenerEvent end = lastHeard(*pair, sent);
      EXPECT_EQ(end.kind, Kind::Error);
      // Like a failed handshake, not a time-out that callers try again.
      EXPECT_EQ(end.error, ErrorType::ServerProblemError);
    }
    // Neither attempt may show up here: the refusal has to come before the request with its token
    // is written, not after.
    EXPECT_TRUE(refusing.requests().empty());
  }
  // The same authority's certificate for 127.0.0.1 in an IP address entry is taken.
  EXPECT_EQ(lastHeard(*pair, request("fine")).kind, Kind::Finished);
}

TEST_F(HttpClientDispatchTest, ADeleteWithABodySendsTheBody) {
  auto pair = makePair();
  // The second, empty body checks that a plain DELETE still works by the same route.
  for (const QByteArray& content : {QByteArray(R"({"ids":[1,2]})"), QByteArray()}) {
    SCOPED_TRACE(content.toStdString());
    HttpRequest sent = request("items", HttpMethod::Delete);
    sent.content = content;
    // A server left waiting for the announced body ends the request at this time-out.
    sent.timeout = 3;
    auto listener = std::make_shared<RecordingListener>();
    pair->client.send(sent, listener);
    EXPECT_EQ(kinds(listener->waitForEnd()), (std::vector<Kind>{Kind::Started, Kind::Finished}));
  }
  const std::vector<RecordedRequest> received = server_.requests();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].method, "DELETE");
  // The text of the first body has 13 characters. For the empty one only the body is compared,
  // which leaves open whether a length is announced.
  EXPECT_EQ(received[0].header("Content-Length"), "13");
  EXPECT_EQ(received[0].body, R"({"ids":[1,2]})");
  EXPECT_EQ(received[1].method, "DELETE");
  EXPECT_EQ(received[1].body, "");
}

TEST_F(HttpClientDispatchTest, ARequestThatGetsNoAnswerInItsTimeOutEndsWithAnError) {
  // The server takes the request and gives no answer, so only the time-out can end it.
  server_.answerPath("/silent", {.hold = true});
  auto pair = makePair();
  auto listener = std::make_shared<RecordingListener>();
  HttpRequest sent = request("silent");
  sent.timeout = 1;
  // Taken before `send`, so time spent in the queue is included; it can only lengthen the measured
  // span, not bring it under the lower bound.
  const auto start = std::chrono::steady_clock::now();
  pair->client.send(sent, listener);
  const std::vector<ListenerEvent> events = listener->waitForEnd();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(kinds(events), (std::vector<Kind>{Kind::Started, Kind::Error}));
  // Qt 5 ends a reply at its transfer time-out by cancelling it, which nobody here asked for.
  EXPECT_EQ(events[1].error, ErrorType::Timeout);
  // The network layer's timer may fire up to 5 % early.
  EXPECT_GE(elapsed, 950ms) << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  // Wide enough for a busy machine, yet it still shows that the request did not wait without end.
  EXPECT_LT(elapsed, 5s);
}

TEST_F(HttpClientDispatchTest, NotAcceptableIsSignalledAlsoWithoutAListener) {
  server_.setAnswer({.status = 406});
  auto pair = makePair();
  // Atomic because the slot is a lambda without a receiver object: it runs directly on the worker
  // thread that emits the signal, while the test reads the count on its own.
  std::atomic<int> signalled{0};
  QObject::connect(&pair->client, &HttpClient::receivedNotAcceptableResponse, [&signalled] { ++signalled; });
  HttpRequest unheard = request("a");
  pair->client.send(unheard, nullptr);
  // Without a listener there is nothing to wait on, so the count itself is polled.
  ASSERT_TRUE(passUntil(*pair, [&] { return signalled.load() == 1; }));
  auto listener = std::make_shared<RecordingListener>();
  HttpRequest heard = request("b");
  pair->client.send(heard, listener);
  EXPECT_EQ(listener->waitForEnd().back().response.value().statusCode, HttpStatusCode::NotAcceptable);
  // Can be read at once: onFinishedReply emits the signal before it starts the listener's task, so
  // the second emission came before the outcome waited for above.
  EXPECT_EQ(signalled.load(), 2);
}

TEST_F(HttpClientDispatchTest, AThrottledRequestIsHandedBackOnceTheRetryAfterHasPassed) {
  lum::testing::RegisteredChannels channel({"HttpTraffic"});
  lum::testing::LogCapture capture;
  // Makes the throttler hold later requests of this kind for 120 seconds of the manual system
  // clock.
  server_.answerPath("/busy", {.status = 429, .headers = {{"Retry-After", "120"}}});
  auto pair = makePair();

  auto first = std::make_shared<RecordingListener>();
  HttpRequest tooMany = request("busy");
  pair->client.send(tooMany, first);
  // The failed request itself reaches its listener as it came.
  EXPECT_EQ(first->waitForEnd().back().response.value().statusCode, HttpStatusCode::TooManyRequests);

  // From here on the server would answer at once, so only the throttler can be what keeps the
  // second request back.
  server_.answerPath("/busy", {.status = 200, .body = "ready"});
  auto held = std::make_shared<RecordingListener>();
  HttpRequest later = request("busy");
  pair->client.send(later, held);
  // Waits until the log shows that the throttler has taken the request. Without this, an empty
  // list of events could just mean that the worker had not come to it yet.
  ASSERT_TRUE(
      passUntil(*pair, [&] { return capture.contains(fmt::format("Throttling request [{}]", later.id)); }));
  // The system clock has not moved, so this pass must release nothing; the one request on the
  // server's record is the first.
  pair->schedulingPass();
  EXPECT_TRUE(held->events().empty());
  EXPECT_EQ(server_.requests().size(), 1u);

  // One second beyond the 120 that the server asked for.
  systemClock_.advance(121s);
  ASSERT_TRUE(passUntil(*pair, [&] { return !held->events().empty(); }));
  const std::vector<ListenerEvent> events = held->waitForEnd();
  // A single Started: the first time round the worker returned from onPerformRequest before
  // announcing anything.
  ASSERT_EQ(kinds(events), (std::vector<Kind>{Kind::Started, Kind::Finished}));
  EXPECT_EQ(events[1].response.value().content, "ready");
  EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(HttpClientDispatchTest, ARequestHeldByTheThrottlerHearsOfTheShutdown) {
  lum::testing::RegisteredChannels channel({"HttpTraffic"});
  lum::testing::LogCapture capture;
  server_.answerPath("/busy", {.status = 429, .headers = {{"Retry-After", "120"}}});
  auto pair = makePair();
  auto first = std::make_shared<RecordingListener>();
  HttpRequest tooMany = request("busy");
  pair->client.send(tooMany, first);
  first->waitForEnd();
  auto held = std::make_shared<RecordingListener>();
  HttpRequest later = request("busy");
  pair->client.send(later, held);
  // The request must be in the throttler's hands before the shutdown; still in the queue it would
  // take another path and not test what releaseAll gives back.
  ASSERT_TRUE(
      passUntil(*pair, [&] { return capture.contains(fmt::format("Throttling request [{}]", later.id)); }));

  pair->client.shutdown();

  // Read without waiting, because `shutdown` tells the listeners of held requests on the calling
  // thread before it returns.
  const std::vector<ListenerEvent> events = held->events();
  // No Started before the error, since a held request has not been announced.
  ASSERT_EQ(kinds(events), (std::vector<Kind>{Kind::Error}));
  EXPECT_EQ(events[0].request.id, later.id);
  EXPECT_EQ(events[0].error, ErrorType::BrokenDueToPauseOrAbort);
  EXPECT_FALSE(events[0].response.hasValue());
  // Past the Retry-After, a pass and then the destructor, which shuts down a second time, must
  // neither send the request nor tell its listener again.
  systemClock_.advance(121s);
  pair->schedulingPass();
  pair.reset();
  EXPECT_EQ(held->events().size(), 1u);
  EXPECT_EQ(server_.requests().size(), 1u);
}

// A held request without a listener may be the one released to probe the service: its answer must still
// reach the throttler, or the requests held behind it would never go.
TEST_F(HttpClientDispatchTest, AControlRequestWithoutAListenerStillReleasesTheOthers) {
  lum::testing::RegisteredChannels channel({"HttpTraffic"});
  lum::testing::LogCapture capture;
  // The 503 makes the throttler hold what follows. The server recovers further down, before the
  // two held requests are sent.
  server_.answerPath("/busy", {.status = 503, .headers = {{"Retry-After", "60"}}});
  auto pair = makePair();
  auto first = std::make_shared<RecordingListener>();
  HttpRequest unavailable = request("busy");
  pair->client.send(unavailable, first);
  first->waitForEnd();

  server_.answerPath("/busy", {.status = 204});
  HttpRequest unheard = request("busy");
  // Sent ahead of the one with a listener, so it is first in line to be released as the control
  // request.
  pair->client.send(unheard, nullptr);
  auto last = std::make_shared<RecordingListener>();
  HttpRequest heard = request("busy");
  pair->client.send(heard, last);
  ASSERT_TRUE(
      passUntil(*pair, [&] { return capture.contains(fmt::format("Throttling request [{}]", heard.id)); }));
  // Both later requests are held; the server has seen only the one that got the 503.
  EXPECT_EQ(server_.requests().size(), 1u);

  // Only the system clock jumps past the 60 seconds. The steady clock, which paces the releases,
  // is moved by the passes below.
  systemClock_.advance(61s);
  // Each pass also moves the steady clock by 300 ms. With the default step of 0 it would stand
  // still, and a release that waits for its pace would not come.
  ASSERT_TRUE(passUntil(
      *pair, [&] { return !last->events().empty(); }, 300ms))
      << "the request behind the control request was never released";
  EXPECT_EQ(kinds(last->waitForEnd()), (std::vector<Kind>{Kind::Started, Kind::Finished}));
  // The 503, the control request and the one behind it: each went out exactly once.
  EXPECT_EQ(server_.requests().size(), 3u);
}

TEST_F(HttpClientDispatchTest, AStoredTagIsSentAndANotModifiedAnswerComesFromTheCache) {
  // Built by hand because makePair gives no database suffix, and without one no tag is stored or
  // sent.
  testing::TestPair pair(1, clock_, {}, testing::createETagsDatabase(), systemClock_);
  const auto get = [&] { return cachedGet(pair, "cached"); };
  server_.answerPath("/cached", {.status = 200, .body = "stored body", .headers = {{"ETag", "\"v1\""}}});
  EXPECT_EQ(get().response.value().content, "stored body");
  // The server now sends no body at all, so the text the listener gets next can only come from the
  // cache.
  server_.answerPath("/cached", {.status = 304});
  const ListenerEvent notModified = get();
  ASSERT_EQ(notModified.kind, Kind::Finished);
  // The caller does not see the 304: it gets the stored body under status 200, as if the server
  // had sent it again.
  EXPECT_EQ(notModified.response.value().statusCode, HttpStatusCode::Ok);
  EXPECT_EQ(notModified.response.value().content, "stored body");

  const std::vector<RecordedRequest> received = server_.requests();
  ASSERT_EQ(received.size(), 2u);
  // The first request had no tag to offer; the second offers the one that came with the first
  // answer, its quotation marks included.
  EXPECT_EQ(received[0].header("If-None-Match"), "");
  EXPECT_EQ(received[1].header("If-None-Match"), "\"v1\"");
}

// A 200 whose body the network broke off, or that ran out of time, is not kept: a later 304 would serve
// the part that arrived as the whole.
TEST_F(HttpClientDispatchTest, AReplyThatDidNotArriveWholeIsNotCached) {
  // Both answers carry a tag and status 200, so only their incomplete arrival can keep them out of
  // the cache. The second takes 5 seconds against a time-out of 1.
  const struct {
    const char* what;
    ServerAnswer answer;
    int timeout;
  } cases[] = {
      {"connection cut after 10 of 1000 bytes",
       {.status = 200, .body = std::string(1000, 'x'), .headers = {{"ETag", "\"v1\""}}, .cutAfter = 10},
       10},
      {"transfer time-out", {.status = 200, .headers = {{"ETag", "\"v1\""}}, .trickle = 5s}, 1},
  };
  for (const auto& tested : cases) {
    SCOPED_TRACE(tested.what);
    // A new database for each case, so nothing stored by one can be found by the next.
    testing::TestPair pair(1, clock_, {}, testing::createETagsDatabase(), systemClock_);
    // A path for each case, because the fixture's server keeps its prepared answers from one case
    // to the next.
    const QString path = tested.timeout == 1 ? "slow" : "cut";
    const auto get = [&] { return cachedGet(pair, path, tested.timeout); };
    server_.answerPath("/" + path.toStdString(), tested.answer);
    EXPECT_EQ(get().kind, Kind::Error);
    // An unasked-for 304 shows whether anything was kept: a stored fragment would come back as a
    // 200 with content, whereas an empty cache lets the bare 304 through.
    server_.answerPath("/" + path.toStdString(), {.status = 304});
    // Counted after the broken attempt, so the check below sees only the request that follows,
    // however many the first one took.
    const std::size_t before = server_.requests().size();
    const ListenerEvent next = get();

    const std::vector<RecordedRequest> received = server_.requests();
    ASSERT_EQ(received.size(), before + 1);
    EXPECT_EQ(received.back().header("If-None-Match"), "");
    ASSERT_EQ(next.kind, Kind::Finished);
    EXPECT_EQ(next.response.value().statusCode, HttpStatusCode::NotModified);
    EXPECT_TRUE(next.response.value().content.isEmpty());
  }
}

TEST_F(HttpClientDispatchTest, ANotModifiedAnswerComesFromTheEntryReadBeforeSendingWhenTheDatabaseVanished) {
  const std::string suffix = testing::createETagsDatabase();
  testing::TestPair pair(1, clock_, {}, suffix, systemClock_);
  const auto get = [&] { return cachedGet(pair, "cached"); };
  server_.answerPath("/cached", {.status = 200, .body = "stored body", .headers = {{"ETag", "\"v1\""}}});
  ASSERT_EQ(get().response.value().content, "stored body");
  // Worked out while the file still exists, and copied into the server's hook, which runs on
  // another thread.
  const std::string database = etags_caching::etagsDbPath(suffix).string();
  // The lookup has read the entry by the time the request arrives; the timestamp update then finds no file.
  server_.answerPath("/cached",
                     {.status = 304, .beforeAnswer = [database] { std::filesystem::remove(database); }});

  const ListenerEvent notModified = get();

  // Shows that the hook ran; if the file were still there, the rest would only repeat the ordinary
  // cached answer.
  EXPECT_FALSE(std::filesystem::exists(database));
  EXPECT_EQ(server_.requests().back().header("If-None-Match"), "\"v1\"");
  ASSERT_EQ(notModified.kind, Kind::Finished);
  EXPECT_EQ(notModified.response.value().statusCode, HttpStatusCode::Ok);
  // The body must come from the record that retrieveETag put into the context before sending, as
  // there is no file left to read it from.
  EXPECT_EQ(notModified.response.value().content, "stored body");
}

TEST_F(HttpClientDispatchTest, ListenersMaySendThroughTheSameClientFromEveryNotification) {
  class Chaining : public RecordingListener {
   public:
    Chaining(HttpClient& client, HttpRequest next, std::shared_ptr<ResponseListener> nextListener)
        : client_(client), next_(std::move(next)), nextListener_(std::move(nextListener)) {}
    void onStarted(const HttpRequest& request) override {
      RecordingListener::onStarted(request);
      // Copied because sendAt writes headers into the request it gets, while next_ is still needed
      // by onFinished.
      HttpRequest scheduled = next_;
      // The clock's epoch lies in the past, so the request is due at the very next pass. The call
      // takes the client's lock on scheduled requests from the worker thread, which works only
      // because no lock is held around onStarted.
      client_.sendAt(std::chrono::steady_clock::time_point(), scheduled, nullptr);
    }
    void onFinished(const HttpRequest& request, const HttpResponse& response) override {
      RecordingListener::onFinished(request, response);
      // Runs on the notification's own task. The new request passes through the queue and the
      // throttler while this call is still under way, so a lock kept during notifications could
      // block here.
      client_.send(next_, nextListener_);
    }

   private:
    HttpClient& client_;
    HttpRequest next_;
    std::shared_ptr<ResponseListener> nextListener_;
  };
  auto pair = makePair();
  auto second = std::make_shared<RecordingListener>();
  auto first = std::make_shared<Chaining>(pair->client, request("second"), second);
  HttpRequest sent = request("first");
  pair->client.send(sent, first);
  EXPECT_EQ(kinds(first->waitForEnd()), (std::vector<Kind>{Kind::Started, Kind::Finished}));
  // The first listener's outcome alone proves little; the second one ending shows that the request
  // sent from inside onFinished completed its whole way.
  EXPECT_EQ(kinds(second->waitForEnd()), (std::vector<Kind>{Kind::Started, Kind::Finished}));
  // The request scheduled from onStarted goes with the next pass.
  ASSERT_TRUE(passUntil(*pair, [&] { return server_.requests().size() == 3; }));
}

TEST_F(HttpClientDispatchTest, ShutdownLeavesQueuedRequestsAloneAndRefusesNewOnes) {
  auto pair = makePair();
  // Keeps the worker from taking anything, so the first request is certain to be still in the
  // queue at the shutdown.
  pair->pause.paused = true;
  auto queued = std::make_shared<RecordingListener>();
  HttpRequest inQueue = request("queued");
  pair->client.send(inQueue, queued);
  auto scheduled = std::make_shared<RecordingListener>();
  HttpRequest waiting = request("scheduled");
  // One minute on the manual clock, which stands still until the test moves it, so the request is
  // certain to be waiting.
  pair->client.sendAfter(1min, waiting, scheduled);

  pair->client.shutdown();
  auto refused = std::make_shared<RecordingListener>();
  HttpRequest late = request("late");
  pair->client.send(late, refused);
  // No waiting needed: a request that comes after the shutdown is refused inside `send`, on this
  // thread, and hears no Started.
  EXPECT_EQ(kinds(refused->events()), (std::vector<Kind>{Kind::Error}));

  pair->pause.paused = false;
  // The shutdown empties the schedule and the throttler but not the processor's queue, so a
  // request already there is still sent and answered.
  EXPECT_EQ(kinds(queued->waitForEnd()), (std::vector<Kind>{Kind::Started, Kind::Finished}));
  // Two minutes go well past the planned minute; a request left in the schedule would now be sent
  // by the pass.
  clock_.advance(2min);
  pair->schedulingPass();
  pair.reset();
  // Told once, at the shutdown, that it will not go.
  const std::vector<ListenerEvent> dropped = scheduled->events();
  ASSERT_EQ(kinds(dropped), (std::vector<Kind>{Kind::Error}));
  EXPECT_EQ(dropped[0].error, ErrorType::BrokenDueToPauseOrAbort);
  EXPECT_FALSE(dropped[0].response.hasValue());
  std::vector<std::string> targets;
  for (const RecordedRequest& received : server_.requests()) targets.push_back(received.target);
  // Of the three requests only the queued one may reach the server, neither the scheduled nor the
  // refused one.
  EXPECT_EQ(targets, (std::vector<std::string>{"/queued"}));
}

TEST_F(HttpClientDispatchTest, ANotificationThatReturnedIsForgottenByTheNextPass) {
  auto pair = makePair();
  auto listener = std::make_shared<RecordingListener>();
  HttpRequest sent = request("forgotten");
  pair->client.send(sent, listener);
  // Returns once the outcome is recorded, when the task may still be on its way out, so the
  // release of its copy has to be polled for. A count of 1 means that only the test still holds
  // the listener.
  listener->waitForEnd();
  // The finished task's handle holds the last other copy of the context, and with it the listener.
  EXPECT_TRUE(passUntil(*pair, [&] { return listener.use_count() == 1; }));
}

TEST_F(HttpClientDispatchTest, DestroyingTheSenderWaitsForARunningNotification) {
  class Slow : public RecordingListener {
   public:
    void onFinished(const HttpRequest& request, const HttpResponse& response) override {
      // Signalled before the pause, so the test goes on only when the notification is certainly
      // running.
      entered.set_value();
      std::this_thread::sleep_for(200ms);
      // Recorded only after the 200 ms. If the destructor did not wait, the test would find
      // Started alone.
      RecordingListener::onFinished(request, response);
    }
    std::promise<void> entered;
  };
  auto listener = std::make_shared<Slow>();
  // Taken before the request is sent, so the promise has its future before any other thread can
  // touch it.
  auto entered = listener->entered.get_future();
  auto pair = makePair();
  HttpRequest sent = request("slow");
  pair->client.send(sent, listener);
  ASSERT_EQ(entered.wait_for(10s), std::future_status::ready);
  // Blocks here until onFinished has returned, because destroying the future of a task started
  // with std::async waits for that task.
  pair.reset();
  EXPECT_EQ(kinds(listener->events()), (std::vector<Kind>{Kind::Started, Kind::Finished}));
}

}  // namespace
}  // namespace lum::http::internals
