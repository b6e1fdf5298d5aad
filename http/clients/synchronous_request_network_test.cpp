#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/fundamentals/pause_signal.h"
#include "http/clients/http_client_manager.h"
#include "http/clients/internal/response_fetcher_error.h"
#include "http/clients/response_fetcher.h"
#include "http/clients/synchronous_request.h"
#include "http/clients/threaded_client_test_support.h"
#include "http/values/http_status_check.h"
#include "http/values/manual_steady_clock_test_support.h"
#include "tests/support/log_capture.h"

// Synchronous requests through the HTTP client as the pre-launcher builds it, against a server on 127.0.0.1.
namespace lum::http {
namespace {

using namespace std::chrono_literals;
using lum::testing::ServerAnswer;

class EventsApi : public ResponseFetcher {
 public:
  using ResponseFetcher::fetch;
  using ResponseFetcher::ResponseFetcher;
};

AuthenticationTokens noTokens(RequestSender&, const std::string&, const std::string_view&,
                              const std::string_view&, const fundamentals::Optional<std::string>&) {
  return {};
}

class SynchronousRequestNetworkTest : public testing::HttpsServerTest {
 protected:
  static void SetUpTestSuite() {
    testing::useEmptyClientSettings();
    HttpsServerTest::SetUpTestSuite();
  }

  static std::unique_ptr<HttpClientManager> makeManager(std::uint64_t normalProcessors = 1) {
    return std::make_unique<HttpClientManager>(
        "01234567890123456", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", 0,
        fundamentals::Optional<BytesPerSecond>(), fundamentals::globalPauseSignal(), normalProcessors,
        fundamentals::Optional<std::string>(), fundamentals::Optional<std::string>("RADeveveveroru/4.2.0.4"),
        noTokens);
  }
};

TEST_F(SynchronousRequestNetworkTest, AnEventAnswered204PassesTheStatusCheck) {
  auto manager = makeManager();
  fundamentals::AbortSignal abort;
  EventsApi api(abort, *manager);
  HttpRequest request = requestTo("clients/1/events", HttpMethod::Post);

  const HttpResponse response = api.fetch(request);

  EXPECT_EQ(response.statusCode, fundamentals::Optional<HttpStatusCode>(HttpStatusCode::NoContent));
  EXPECT_EQ(response.requestId, request.id);
  EXPECT_NO_THROW(synchronous_request::ensureNoContent(response));
  EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(SynchronousRequestNetworkTest, AnotherStatusFailsTheStatusCheckWithTheAnswer) {
  server->setAnswer(ServerAnswer{200, "accepted"});
  auto manager = makeManager();
  fundamentals::AbortSignal abort;
  EventsApi api(abort, *manager);
  HttpRequest request = requestTo("clients/1/events", HttpMethod::Post);

  const HttpResponse response = api.fetch(request);

  try {
    synchronous_request::ensureNoContent(response);
    ADD_FAILURE() << "no error";
  } catch (const synchronous_request::UnexpectedHttpStatus& error) {
    EXPECT_EQ(error.message(),
              "HTTP status is not 204 - No Content. Error content: 'accepted', response code: 200 - OK. "
              "(HTTP 200 - OK)");
    EXPECT_EQ(error.status, fundamentals::Optional<HttpStatusCode>(HttpStatusCode::Ok));
  }
}

TEST_F(SynchronousRequestNetworkTest, AnUnreachableServiceFailsTheFetch) {
  // Nothing listens on the port once the server is gone.
  HttpRequest request = requestTo("clients/1/events", HttpMethod::Post);
  server.reset();
  auto manager = makeManager();
  fundamentals::AbortSignal abort;
  EventsApi api(abort, *manager);

  try {
    api.fetch(request);
    ADD_FAILURE() << "no error";
  } catch (const ResponseFetcherError& error) {
    EXPECT_EQ(error.message(), "Failed performing request 'clients/1/events'. Error: .");
  }
}

// The waits of the retry test run on a clock of their own, ten times faster than real time, so that the
// time-out and the pause after it take a fraction of a second; the sleeper stops the request once the
// server has seen the retry, or once a request that never sends it has had long enough.
struct RetryWatch {
  testing::ManualSteadyClock clock;
  fundamentals::AbortSignal abort;
  lum::testing::HttpsTestServer* server = nullptr;
  std::chrono::steady_clock::time_point giveUp = std::chrono::steady_clock::now() + 15s;
};

RetryWatch*& retryWatch() {
  static RetryWatch* watch = nullptr;
  return watch;
}

void stopOnceRetried(RetryWatch& watch) {
  if (watch.server->requests().size() >= 2 || std::chrono::steady_clock::now() > watch.giveUp) {
    watch.abort.abort(fundamentals::AbortReason::ClientShutdown);
  }
}

void acceleratedSleep(std::chrono::nanoseconds duration) {
  RetryWatch& watch = *retryWatch();
  std::this_thread::sleep_for(duration / 10);
  watch.clock.advance(duration);
  stopOnceRetried(watch);
}

// Real time for the network layer, half of it for the waits of the request: the transfer time-out of
// the network layer always ends an attempt before the request's own wait would.
void halfSpeedSleep(std::chrono::nanoseconds duration) {
  RetryWatch& watch = *retryWatch();
  std::this_thread::sleep_for(duration);
  watch.clock.advance(duration / 2);
  stopOnceRetried(watch);
}

TEST_F(SynchronousRequestNetworkTest, AnAttemptEndedByTheTransferTimeOutIsRetried) {
  server->setAnswer(ServerAnswer{.hold = true});
  auto manager = makeManager();
  RetryWatch watch;
  watch.server = server.get();
  retryWatch() = &watch;
  lum::testing::LogCapture capture;
  HttpRequest request = requestTo("clients/1/events", HttpMethod::Post);
  request.timeout = 1;
  HttpResponse response;

  const auto result =
      synchronous_request::request(*manager, request, response, watch.abort,
                                   {&watch.clock, halfSpeedSleep, &fundamentals::globalPauseSignal()});

  EXPECT_EQ(result, synchronous_request::State::Failed);
  EXPECT_EQ(server->waitForRequests(2, 5s).size(), 2u);
  EXPECT_TRUE(capture.contains("SynchronousRequest: timeout 1s exceeded (remaining attempts 4)"));
  server.reset();
  manager.reset();
  retryWatch() = nullptr;
}

TEST_F(SynchronousRequestNetworkTest, AnAttemptThatTimedOutIsAbortedSoItsRetryIsNotHeldBehindIt) {
  // Every byte starts the network layer's transfer time-out again: only the abort ends the attempt.
  server->setAnswer(ServerAnswer{.status = 200, .trickle = 100ms});
  // One worker, as in the pre-launcher: the retry waits for it.
  auto manager = makeManager(1);
  RetryWatch watch;
  watch.server = server.get();
  retryWatch() = &watch;
  HttpRequest request = requestTo("clients/1/events", HttpMethod::Post);
  request.timeout = 1;
  HttpResponse response;

  const auto result =
      synchronous_request::request(*manager, request, response, watch.abort,
                                   {&watch.clock, acceleratedSleep, &fundamentals::globalPauseSignal()});

  EXPECT_EQ(result, synchronous_request::State::Failed);
  EXPECT_EQ(server->waitForRequests(2, 5s).size(), 2u);
  server.reset();
  manager.reset();
  retryWatch() = nullptr;
}

TEST_F(SynchronousRequestNetworkTest, DestroyingTheClientManagerAbortsAReplyThatTricklesForEver) {
  server->setAnswer(ServerAnswer{.status = 200, .trickle = 300ms});
  auto manager = makeManager();
  auto listener = std::make_shared<testing::RecordingListener>();
  HttpRequest request = requestTo("clients/1/events", HttpMethod::Post);
  manager->send(request, listener);
  ASSERT_EQ(server->waitForRequests(1, 10s).size(), 1u);

  // Ends the trickle if the teardown has not returned in time, so that one that waits for it returns.
  std::promise<void> destroyed;
  std::thread watchdog([this, returned = destroyed.get_future()] {
    if (returned.wait_for(5s) != std::future_status::ready) server.reset();
  });
  manager.reset();
  destroyed.set_value();
  watchdog.join();

  EXPECT_NE(server, nullptr) << "the teardown waited for the trickling reply";
  const std::vector<testing::Heard> heard = listener->heard();
  ASSERT_EQ(listener->outcomes(), 1u);
  EXPECT_EQ(heard.back().kind, testing::Heard::Kind::Error);
  EXPECT_EQ(heard.back().error, fundamentals::Optional<ResponseListener::ErrorType>(
                                    ResponseListener::ErrorType::BrokenDueToPauseOrAbort));
}

// Aborts a synchronous request once the server has its attempt; with `pauseFirst`, the request's pause
// signal is set first and the abort comes while the request waits for the pause to end.
struct AbortWatch {
  testing::ManualSteadyClock clock;
  fundamentals::AbortSignal abort;
  fundamentals::PauseSignal pause;
  lum::testing::HttpsTestServer* server = nullptr;
  bool pauseFirst = false;
  std::atomic<bool> abortedInThePause{false};
  std::chrono::steady_clock::time_point giveUp = std::chrono::steady_clock::now() + 15s;
};

AbortWatch*& abortWatch() {
  static AbortWatch* watch = nullptr;
  return watch;
}

void abortOnceSent(std::chrono::nanoseconds duration) {
  AbortWatch& watch = *abortWatch();
  std::this_thread::sleep_for(duration / 10);
  watch.clock.advance(duration);
  if (std::chrono::steady_clock::now() > watch.giveUp) {
    watch.abort.abort(fundamentals::AbortReason::ClientShutdown);
    return;
  }
  if (watch.server->requests().empty()) return;
  if (watch.pauseFirst) {
    watch.pause.paused.store(true);
    // Only the wait for the pause to end sleeps in pause steps.
    if (duration != fundamentals::kPauseStep) return;
    watch.abortedInThePause.store(true);
  }
  watch.abort.abort(fundamentals::AbortReason::ClientShutdown);
}

TEST_F(SynchronousRequestNetworkTest, AnAbortedRequestGivesItsWorkerBackForTheNextRequest) {
  struct Case {
    const char* name;
    bool pauseFirst;
    // The pause is looked at once the attempt has timed out.
    std::int64_t timeout;
  };
  const Case cases[] = {{"while the attempt runs", false, 0},
                        {"while the request waits in a pause", true, 1}};
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    server = std::make_unique<lum::testing::HttpsTestServer>(
        *certificates_, 0, ServerAnswer{.status = 200, .trickle = 100ms});
    // One worker, as in the pre-launcher: the next request waits for it.
    auto manager = makeManager(1);
    AbortWatch watch;
    watch.server = server.get();
    watch.pauseFirst = testCase.pauseFirst;
    abortWatch() = &watch;
    HttpRequest request = requestTo("clients/1/events", HttpMethod::Post);
    request.timeout = testCase.timeout;
    HttpResponse response;

    const auto result =
        synchronous_request::request(*manager, request, response, watch.abort,
                                     {&watch.clock, abortOnceSent, &watch.pause});

    EXPECT_EQ(result, synchronous_request::State::Failed);
    EXPECT_EQ(watch.abortedInThePause.load(), testCase.pauseFirst);
    EXPECT_EQ(server->requests().size(), 1u);
    auto next = std::make_shared<testing::RecordingListener>();
    HttpRequest nextRequest = requestTo("clients/1/next");
    manager->send(nextRequest, next);
    EXPECT_EQ(server->waitForRequests(2, 10s).size(), 2u) << "the aborted attempt still holds the worker";
    server.reset();
    manager.reset();
    abortWatch() = nullptr;
  }
}

TEST_F(SynchronousRequestNetworkTest, ARetryAfterATimeOutReachesTheServer) {
  server->setAnswer(ServerAnswer{204, "", true});
  // Two workers: the first stays with the held attempt while the second takes the retry.
  auto manager = makeManager(2);
  RetryWatch watch;
  watch.server = server.get();
  retryWatch() = &watch;
  lum::testing::LogCapture capture;
  HttpRequest request = requestTo("clients/1/events", HttpMethod::Post);
  request.timeout = 1;
  HttpResponse response;

  const auto result =
      synchronous_request::request(*manager, request, response, watch.abort,
                                   {&watch.clock, acceleratedSleep, &fundamentals::globalPauseSignal()});

  EXPECT_EQ(result, synchronous_request::State::Failed);
  EXPECT_EQ(server->waitForRequests(2, 5s).size(), 2u);
  EXPECT_TRUE(capture.contains("SynchronousRequest: timeout 1s exceeded (remaining attempts 4)"));
  // The retry went out: it was not dropped as the aborted first attempt was.
  EXPECT_FALSE(capture.contains(
      fmt::format("Request ID {} was aborted or paused since the request was scheduled.", request.id)));
  // Releases the held requests, so the workers end at once.
  server.reset();
  manager.reset();
  retryWatch() = nullptr;
}

}  // namespace
}  // namespace lum::http
