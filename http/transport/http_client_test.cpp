#include "http/transport/http_client.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "http/transport/http_client_test_pair_test_support.h"
#include "http/transport/request_queue_processor_test_support.h"
#include "http/values/manual_steady_clock_test_support.h"
#include "http/values/uri_error.h"
#include "tests/support/log_capture.h"

namespace lum::http::internals {
namespace {

using namespace std::chrono_literals;
using testing::headerValues;
using testing::isHttpDate;
using testing::ListenerEvent;
using testing::RecordingListener;
using ErrorType = ResponseListener::ErrorType;

// The sender's side alone: its processor has no workers, so what it queues stays for the test to see.
class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest() { lum::testing::useTestClientSettings(); }

  // The requests queued so far, in order.
  std::vector<HttpRequest> queued(testing::TestPair& pair) {
    std::vector<HttpRequest> requests;
    while (auto context = pair.processor.popRequest(0ms)) requests.push_back(context.value().request);
    return requests;
  }

  static HttpRequest request(const QString& path = "v1/items") { return testing::requestTo(443, path); }

  http::testing::ManualSteadyClock clock_;
};

TEST_F(HttpClientTest, DefaultHeadersAreAddedToTheCallersRequestAndTheQueuedCopy) {
  const struct {
    const char* name;
    fundamentals::Optional<std::string> userAgent;
    std::vector<std::pair<std::string, std::string>> callerHeaders;
    std::uint32_t acceptedEncodings;
    std::vector<std::string> expectedUserAgent;
    std::vector<std::string> expectedAcceptEncoding;
  } cases[] = {
      {"client agent", std::string("agent/1"), {}, 3, {"agent/1"}, {}},
      {"caller's agent stays", std::string("agent/1"), {{"user-agent", "mine/2"}}, 3, {"mine/2"}, {}},
      {"no agent", {}, {}, 3, {}, {}},
      {"identity", {}, {}, 0, {}, {"identity"}},
      {"gzip", {}, {}, 1, {}, {}},
      {"deflate", {}, {}, 2, {}, {}},
  };
  for (const auto& tested : cases) {
    SCOPED_TRACE(tested.name);
    testing::TestPair pair(0, clock_, tested.userAgent);
    HttpRequest sent = request();
    for (const auto& [name, value] : tested.callerHeaders) sent.headers.add(name, value);
    sent.acceptedEncodings = tested.acceptedEncodings;
    pair.client.send(sent, nullptr);

    const std::vector<HttpRequest> requests = queued(pair);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, sent.id);
    EXPECT_EQ(requests[0].headers, sent.headers);
    EXPECT_EQ(headerValues(sent.headers, "User-Agent"), tested.expectedUserAgent);
    EXPECT_EQ(headerValues(sent.headers, "Accept-Encoding"), tested.expectedAcceptEncoding);
    const std::vector<std::string> scheduleTimes = headerValues(sent.headers, "X-Schedule-Time");
    ASSERT_EQ(scheduleTimes.size(), 1u);
    EXPECT_TRUE(isHttpDate(scheduleTimes[0])) << scheduleTimes[0];
  }
}

TEST_F(HttpClientTest, ProvidersAddTheirHeadersOncePerSendInTheOrderAdded) {
  testing::TestPair pair(0, clock_);
  int calls = 0;
  pair.client.addHeadersProvider([&calls] {
    ++calls;
    return std::unordered_map<std::string, std::string>{{"X-Count", std::to_string(calls)}};
  });
  pair.client.addHeadersProvider([] {
    return std::unordered_map<std::string, std::string>{{"X-Count", "second"}};
  });

  HttpRequest sent = request();
  pair.client.send(sent, nullptr);
  EXPECT_EQ(headerValues(sent.headers, "X-Count"), (std::vector<std::string>{"1", "second"}));
  // Sending the same object again adds everything again; the wire takes the last value of each name.
  pair.client.send(sent, nullptr);
  EXPECT_EQ(headerValues(sent.headers, "X-Count"), (std::vector<std::string>{"1", "second", "2", "second"}));
  EXPECT_EQ(headerValues(sent.headers, "X-Schedule-Time").size(), 2u);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(queued(pair).size(), 2u);
}

TEST_F(HttpClientTest, AnEmptyProviderIsRefused) {
  testing::TestPair pair(0, clock_);
  EXPECT_THROW(
      pair.client.addHeadersProvider(std::function<std::unordered_map<std::string, std::string>()>()),
      std::invalid_argument);
}

TEST_F(HttpClientTest, FailuresWhileSendingReachTheCallerAndQueueNothing) {
  testing::TestPair pair(0, clock_);
  HttpRequest unwritable = request();
  // A scheme without ports cannot be written with one.
  unwritable.url.scheme = Scheme::About;
  unwritable.url.port = std::uint16_t{80};
  EXPECT_THROW(pair.client.send(unwritable, nullptr), UriError);
  EXPECT_THROW(pair.client.sendAt(clock_.now(), unwritable, nullptr), UriError);

  HttpRequest fine = request();
  pair.client.sendAt(clock_.now(), fine, nullptr);
  pair.client.sendDueScheduledRequests();
  const std::vector<HttpRequest> requests = queued(pair);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].id, fine.id);

  pair.client.addHeadersProvider(
      []() -> std::unordered_map<std::string, std::string> { throw std::runtime_error("no identifiers"); });
  HttpRequest provided = request();
  EXPECT_THROW(pair.client.send(provided, nullptr), std::runtime_error);
  EXPECT_THROW(pair.client.sendAfter(0ms, provided, nullptr), std::runtime_error);
  pair.client.sendDueScheduledRequests();
  EXPECT_TRUE(queued(pair).empty());
}

TEST_F(HttpClientTest, ScheduledRequestsLeaveByTimeAndEqualTimesInTheOrderScheduled) {
  testing::TestPair pair(0, clock_);
  const auto start = clock_.now();
  const struct {
    std::chrono::milliseconds at;
    const char* path;
  } schedule[] = {{30ms, "c"}, {10ms, "a1"}, {10ms, "a2"}, {20ms, "b"}, {-5ms, "past"}, {10ms, "a3"}};
  for (const auto& entry : schedule) {
    HttpRequest scheduled = request(entry.path);
    pair.client.sendAt(start + entry.at, scheduled, nullptr);
    EXPECT_EQ(headerValues(scheduled.headers, "X-Schedule-Time").size(), 1u);
  }
  const auto pathsQueued = [&] {
    std::vector<std::string> paths;
    for (const HttpRequest& queuedRequest : queued(pair)) paths.push_back(queuedRequest.path.toStdString());
    return paths;
  };
  pair.client.sendDueScheduledRequests();
  EXPECT_EQ(pathsQueued(), (std::vector<std::string>{"past"}));
  clock_.advance(9ms);
  pair.client.sendDueScheduledRequests();
  EXPECT_TRUE(pathsQueued().empty());
  clock_.advance(1ms);
  pair.client.sendDueScheduledRequests();
  EXPECT_EQ(pathsQueued(), (std::vector<std::string>{"a1", "a2", "a3"}));
  clock_.advance(20ms);
  pair.client.sendDueScheduledRequests();
  EXPECT_EQ(pathsQueued(), (std::vector<std::string>{"b", "c"}));
}

TEST_F(HttpClientTest, SendAfterWaitsForTheNextPassEvenWithoutDelay) {
  testing::TestPair pair(0, clock_);
  HttpRequest now = request("now");
  HttpRequest later = request("later");
  pair.client.sendAfter(0ms, now, nullptr);
  pair.client.sendAfter(1500ms, later, nullptr);
  EXPECT_TRUE(queued(pair).empty());
  pair.client.sendDueScheduledRequests();
  std::vector<HttpRequest> requests = queued(pair);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].id, now.id);
  clock_.advance(1499ms);
  pair.client.sendDueScheduledRequests();
  EXPECT_TRUE(queued(pair).empty());
  clock_.advance(1ms);
  pair.client.sendDueScheduledRequests();
  requests = queued(pair);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].id, later.id);
}

TEST_F(HttpClientTest, AfterShutdownRequestsAreRefusedOnTheCallersThreadAndScheduledOnesDropped) {
  lum::testing::LogCapture capture;
  testing::TestPair pair(0, clock_);
  auto dropped = std::make_shared<RecordingListener>();
  HttpRequest waiting = request();
  pair.client.sendAt(clock_.now() + 1h, waiting, dropped);
  pair.client.shutdown();

  auto refused = std::make_shared<RecordingListener>();
  HttpRequest sent = request();
  pair.client.send(sent, refused);
  HttpRequest lateScheduled = request();
  pair.client.sendAt(clock_.now(), lateScheduled, refused);
  clock_.advance(2h);
  pair.client.sendDueScheduledRequests();

  EXPECT_TRUE(queued(pair).empty());
  // The scheduled request hears at the shutdown that it will not go.
  const std::vector<ListenerEvent> droppedEvents = dropped->events();
  ASSERT_EQ(droppedEvents.size(), 1u);
  EXPECT_EQ(droppedEvents[0].kind, ListenerEvent::Kind::Error);
  EXPECT_EQ(droppedEvents[0].error, ErrorType::BrokenDueToPauseOrAbort);
  EXPECT_FALSE(droppedEvents[0].response.hasValue());
  EXPECT_EQ(droppedEvents[0].request.id, waiting.id);
  const std::vector<ListenerEvent> events = refused->events();
  ASSERT_EQ(events.size(), 2u);
  for (std::size_t index = 0; index < events.size(); ++index) {
    EXPECT_EQ(events[index].kind, ListenerEvent::Kind::Error);
    EXPECT_EQ(events[index].error, ErrorType::BrokenDueToPauseOrAbort);
    EXPECT_FALSE(events[index].response.hasValue());
    EXPECT_EQ(events[index].thread, std::this_thread::get_id());
    EXPECT_EQ(events[index].request.id, index == 0 ? sent.id : lateScheduled.id);
  }
  EXPECT_TRUE(capture.contains(
      fmt::format("Won't add new request (ID: {}) to the queue, because client is shutting down.", sent.id)));
}

// Refused requests are told about at once, on the thread that offers them: a listener that sends again from
// there must find no lock of the client held.
TEST_F(HttpClientTest, AListenerOfARefusedRequestMaySendAgain) {
  class Resending : public RecordingListener {
   public:
    Resending(HttpClient& client, const fundamentals::SteadyClock& clock) : client_(client), clock_(clock) {}
    void onError(const HttpRequest& request, ErrorType error,
                 const fundamentals::Optional<HttpResponse>& response) override {
      RecordingListener::onError(request, error, response);
      if (resent_++ > 0) return;
      HttpRequest again = request;
      client_.sendAt(clock_.now(), again, nullptr);
      client_.send(again, nullptr);
    }

   private:
    HttpClient& client_;
    const fundamentals::SteadyClock& clock_;
    int resent_ = 0;
  };
  testing::TestPair pair(0, clock_);
  pair.client.shutdown();
  auto listener = std::make_shared<Resending>(pair.client, clock_);
  HttpRequest scheduled = request();
  pair.client.sendAt(clock_.now(), scheduled, listener);

  auto pass = std::async(std::launch::async, [&pair] { pair.client.sendDueScheduledRequests(); });
  ASSERT_EQ(pass.wait_for(5s), std::future_status::ready) << "the scheduled list stayed locked";
  pass.get();
  EXPECT_EQ(listener->events().size(), 1u);
}

TEST_F(HttpClientTest, AListenerThatThrowsWhenRefusedStopsNeitherTheCallerNorTheOtherRequests) {
  class Throwing : public RecordingListener {
   public:
    void onError(const HttpRequest& request, ErrorType error,
                 const fundamentals::Optional<HttpResponse>& response) override {
      RecordingListener::onError(request, error, response);
      throw std::runtime_error("listener failed");
    }
  };
  lum::testing::LogCapture capture;
  testing::TestPair pair(0, clock_);
  pair.client.shutdown();
  auto throwing = std::make_shared<Throwing>();
  auto next = std::make_shared<RecordingListener>();
  HttpRequest first = request();
  HttpRequest second = request();
  pair.client.sendAt(clock_.now(), first, throwing);
  pair.client.sendAt(clock_.now(), second, next);

  HttpRequest sent = request();
  EXPECT_NO_THROW(pair.client.send(sent, throwing));
  EXPECT_NO_THROW(pair.client.sendDueScheduledRequests());

  EXPECT_EQ(throwing->events().size(), 2u);
  ASSERT_EQ(next->events().size(), 1u);
  EXPECT_EQ(next->events()[0].error, ErrorType::BrokenDueToPauseOrAbort);
  EXPECT_EQ(capture.count("Error in wrapper 'HttpClient::enqueueRequest -> ResponseListener::onError': "
                          "listener failed"),
            2u);
}

TEST_F(HttpClientTest, OnlyTheFirstShutdownOfAClientWithADatabaseVacuumsIt) {
  const struct {
    fundamentals::Optional<std::string> suffix;
    std::size_t vacuums;
  } cases[] = {{{}, 0}, {testing::createETagsDatabase(), 1}};
  for (const auto& tested : cases) {
    lum::testing::LogCapture capture;
    {
      testing::TestPair pair(0, clock_, {}, tested.suffix);
      pair.client.shutdown();
      pair.client.shutdown();
    }
    EXPECT_EQ(capture.count("Vacuuming the ETags database."), tested.vacuums);
    EXPECT_FALSE(capture.contains("Error while vacuuming the ETags database."));
  }
}

}  // namespace
}  // namespace lum::http::internals
