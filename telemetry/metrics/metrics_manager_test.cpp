#include "telemetry/metrics/metrics_manager.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/ParseHandler.h>
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http/clients/http_client_manager.h"
#include "http/clients/synchronous_request.h"
#include "http/clients/threaded_client_test_support.h"
#include "http/transport/recording_request_sender_test_support.h"
#include "tests/support/event_field_checks.h"
#include "tests/support/log_capture.h"

namespace lum::launcher_metrics {
namespace {

using namespace std::chrono_literals;
using http::HttpRequest;
using http::HttpStatusCode;
using http::ResponseListener;
using http::testing::RecordingRequestSender;
using http::testing::responseWith;
using lum::testing::isFreshUuid;
using lum::testing::isUtcToTheSecond;
using Headers = std::unordered_map<std::string, std::string>;
using Listener = std::shared_ptr<ResponseListener>;

constexpr char kInstanceId[] = "6c0f3a44-1b7e-4d2c-9a51-0e8f7d6c5b4a";
constexpr char kVisitId[] = "3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a";
const std::string kSuccess = "Successfully uploaded 'launcher_skipped' launcher metrics to backend.";
const std::string kFailure = "Failed to upload 'launcher_skipped' launcher metrics to backend. ";

// A client that hands every request to a recording sender and keeps the header providers it is given.
class FakeClient final : public http::AuthenticatedRequestSender {
 public:
  void send(HttpRequest& request, Listener listener) override { recorder.send(request, std::move(listener)); }
  void sendAfter(const std::chrono::milliseconds& delay, HttpRequest& request, Listener listener) override {
    recorder.sendAfter(delay, request, std::move(listener));
  }
  void sendAt(const std::chrono::steady_clock::time_point& time, HttpRequest& request,
              Listener listener) override {
    recorder.sendAt(time, request, std::move(listener));
  }
  void shutdown() override {}
  void addHeadersProvider(http::HeadersProvider provider) override {
    providers.push_back(std::move(provider));
  }

  bool isAuthenticated() const override { return false; }
  bool hasValidAccessToken() const override { return false; }
  std::string refreshToken() const override { return {}; }
  std::string accessToken() const override { return {}; }
  http::TokenState tokenState() const override { return http::TokenState::NotAvailable; }
  std::uint64_t userId() const override { return 0; }
  fundamentals::Optional<std::string> authenticationExtra() const override { return {}; }

  RecordingRequestSender recorder;
  std::vector<http::HeadersProvider> providers;
};

RecordingRequestSender::Reaction answerWith(HttpStatusCode status, const char* content = "") {
  return [status, content](const HttpRequest& request, const Listener& listener) {
    listener->onStarted(request);
    listener->onFinished(request, responseWith(request, status, content));
  };
}

// Drives the executor as the pre-launcher does, until it is idle.
bool drain(MetricsManager& manager, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    manager.executor().processOperations();
    if (manager.executor().isIdle()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
  }
}

// Member names in the order of the text (the parser keeps it).
std::vector<std::string> namesOf(const Poco::JSON::Object& object) {
  std::vector<std::string> names;
  for (const auto& member : object) names.push_back(member.first);
  return names;
}

Poco::JSON::Object::Ptr parsed(const std::string& body) {
  Poco::JSON::Parser parser(new Poco::JSON::ParseHandler(true));
  return parser.parse(body).extract<Poco::JSON::Object::Ptr>();
}

class MetricsManagerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { http::testing::useEmptyClientSettings(); }

  FakeClient client;
};

TEST_F(MetricsManagerTest, TheClientCarriesTheInstanceAndVisitHeadersFromTheManagersConstruction) {
  auto manager = std::make_unique<MetricsManager>(kInstanceId, client, kVisitId);
  ASSERT_EQ(client.providers.size(), 1u);
  const Headers expected{{"X-Instance", kInstanceId}, {"X-Visit", kVisitId}};
  EXPECT_EQ(client.providers.front()(), expected);

  // The client outlives the manager and keeps calling the provider.
  manager.reset();
  EXPECT_EQ(client.providers.front()(), expected);
}

TEST_F(MetricsManagerTest, LauncherSkippedPostsTheExactEventAndLogsItsSuccessOnce) {
  lum::testing::LogCapture capture;
  client.recorder.addReaction(answerWith(HttpStatusCode::NoContent));
  MetricsManager manager(kInstanceId, client, kVisitId);

  manager.onLauncherSkipped(environment::LumGameId(QString::fromUtf8("Spiel \"\xC3\x9C\" 1234")));
  ASSERT_TRUE(drain(manager));

  ASSERT_EQ(client.recorder.sentCount(), 1u);
  const HttpRequest request = client.recorder.sentAt(0).request;
  EXPECT_EQ(request.method, http::HttpMethod::Post);
  EXPECT_EQ(request.url.scheme, http::Scheme::Https);
  EXPECT_EQ(request.url.host, "collector.test");
  EXPECT_EQ(request.url.port, fundamentals::Optional<std::uint16_t>(8443));
  EXPECT_EQ(request.path.toStdString(), std::string("clients/") + LUM_CLIENT_ID + "/events");
  EXPECT_EQ(request.authenticationMode, HttpRequest::AuthenticationMode::None);
  EXPECT_EQ(request.priority, HttpRequest::Priority::High);
  EXPECT_EQ(request.timeout, 15);
  EXPECT_EQ(request.headers.size(), 1u);
  EXPECT_TRUE(request.headers.contains("Content-Type"));
  EXPECT_EQ(request.headers.find("Content-Type")->second, "application/json");

  const std::string body = request.content.toStdString();
  const auto event = parsed(body);
  ASSERT_FALSE(event.isNull()) << body;
  EXPECT_EQ(namesOf(*event), (std::vector<std::string>{"data", "date", "type", "uuid"})) << body;
  const std::string date = event->getValue<std::string>("date");
  const std::string uuid = event->getValue<std::string>("uuid");
  EXPECT_TRUE(isUtcToTheSecond(date)) << date;
  EXPECT_TRUE(isFreshUuid(uuid)) << uuid;
  // Compact, and "data" holds the game identifier's UTF-8 text only.
  EXPECT_EQ(body, "{\"data\":{\"game_id\":\"Spiel \\\"\xC3\x9C\\\" 1234\"},\"date\":\"" + date +
                      "\",\"type\":\"launcher_skipped\",\"uuid\":\"" + uuid + "\"}");

  EXPECT_EQ(capture.count(kSuccess), 1u);
  EXPECT_FALSE(capture.contains(kFailure));
}

TEST_F(MetricsManagerTest, EveryEventHasAFreshUuid) {
  client.recorder.setDefaultReaction(answerWith(HttpStatusCode::NoContent));
  MetricsManager manager(kInstanceId, client, kVisitId);
  manager.onLauncherSkipped(environment::LumGameId("1234"));
  manager.onLauncherSkipped(environment::LumGameId("1234"));
  ASSERT_TRUE(drain(manager));
  ASSERT_EQ(client.recorder.sentCount(), 2u);
  EXPECT_NE(parsed(client.recorder.sentAt(0).request.content.toStdString())->getValue<std::string>("uuid"),
            parsed(client.recorder.sentAt(1).request.content.toStdString())->getValue<std::string>("uuid"));
}

TEST_F(MetricsManagerTest, AnythingButA204IsLoggedAsOneFailureWithoutRetry) {
  const struct {
    const char* name;
    RecordingRequestSender::Reaction reaction;
    std::string reason;
  } cases[] = {
      {"Ok", answerWith(HttpStatusCode::Ok, "accepted"),
       "HTTP status is not 204 - No Content. Error content: 'accepted', response code: 200 - OK."},
      {"ServerError", answerWith(HttpStatusCode::InternalServerError),
       "HTTP status is not 204 - No Content. Error content: '', response code: 500 - Internal Server Error."},
      {"HostNotFound",
       [](const HttpRequest& request, const Listener& listener) {
         listener->onError(request, ResponseListener::ErrorType::HostNotFound, {});
       },
       "Failed performing request 'clients/" LUM_CLIENT_ID "/events'. Error: ."},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    FakeClient failingClient;
    failingClient.recorder.setDefaultReaction(testCase.reaction);
    lum::testing::LogCapture capture;
    MetricsManager manager(kInstanceId, failingClient, kVisitId);

    manager.onLauncherSkipped(environment::LumGameId("1234"));
    ASSERT_TRUE(drain(manager));

    EXPECT_EQ(failingClient.recorder.sentCount(), 1u);
    EXPECT_EQ(capture.count(kFailure), 1u);
    EXPECT_TRUE(capture.contains(testCase.reason)) << ::testing::PrintToString(capture.texts());
    EXPECT_FALSE(capture.contains(kSuccess));
  }
}

TEST_F(MetricsManagerTest, EventsSentBackToBackArePostedOneAfterTheOther) {
  std::atomic<int> inFlight{0};
  std::atomic<int> mostInFlight{0};
  client.recorder.setDefaultReaction([&](const HttpRequest& request, const Listener& listener) {
    mostInFlight = std::max(mostInFlight.load(), ++inFlight);
    std::this_thread::sleep_for(20ms);  // long enough for a second body to overlap, were it started
    --inFlight;
    answerWith(HttpStatusCode::NoContent)(request, listener);
  });
  lum::testing::LogCapture capture;
  MetricsManager manager(kInstanceId, client, kVisitId);

  for (const char* game : {"first", "second", "third"})
    manager.onLauncherSkipped(environment::LumGameId(game));
  ASSERT_TRUE(drain(manager));

  EXPECT_EQ(mostInFlight.load(), 1);
  ASSERT_EQ(client.recorder.sentCount(), 3u);
  std::vector<std::string> games;
  for (const auto& sent : client.recorder.sent()) {
    games.push_back(
        parsed(sent.request.content.toStdString())->getObject("data")->getValue<std::string>("game_id"));
  }
  EXPECT_EQ(games, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(capture.count(kSuccess), 3u);
}

TEST_F(MetricsManagerTest, DestroyingTheManagerWhileAnEventIsSentAbortsItWithoutAnOutcome) {
  std::atomic<bool> started{false};
  client.recorder.setDefaultReaction([&](const HttpRequest& request, const Listener& listener) {
    listener->onStarted(request);  // and never an outcome
    started = true;
  });
  lum::testing::LogCapture capture;
  auto manager = std::make_unique<MetricsManager>(kInstanceId, client, kVisitId);
  manager->onLauncherSkipped(environment::LumGameId("1234"));
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!started && std::chrono::steady_clock::now() < end) {
    manager->executor().processOperations();
  }
  ASSERT_TRUE(started);
  EXPECT_FALSE(manager->executor().isIdle());

  const auto before = std::chrono::steady_clock::now();
  manager.reset();
  // The request's own time-out is 15 s; the abort ends the wait at its next poll.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
  EXPECT_FALSE(capture.contains(kSuccess));
  EXPECT_FALSE(capture.contains(kFailure));
}

class MetricsManagerClientTest : public http::testing::HttpsServerTest {
 protected:
  static void SetUpTestSuite() {
    http::testing::useEmptyClientSettings();
    HttpsServerTest::SetUpTestSuite();
  }
};

http::AuthenticationTokens noTokens(http::RequestSender&, const std::string&, const std::string_view&,
                                    const std::string_view&, const fundamentals::Optional<std::string>&) {
  return {};
}

TEST_F(MetricsManagerClientTest, EveryRequestThroughTheRealClientCarriesTheIdentifiersOnTheWire) {
  http::HttpClientManager client("12345678901234567", "", 0, {}, fundamentals::globalPauseSignal(), 1, {},
                                 fundamentals::Optional<std::string>("RADeveveveroru-test"), noTokens);
  MetricsManager manager(kInstanceId, client, kVisitId);

  // Not a metric event: any request sent through the client.
  HttpRequest request = requestTo("some/other/resource");
  http::HttpResponse response;
  fundamentals::AbortSignal abort;
  ASSERT_EQ(http::synchronous_request::request(client, request, response, abort),
            http::synchronous_request::State::Finished);

  const auto received = server->requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].target, "/some/other/resource");
  EXPECT_EQ(received[0].header("X-Instance"), std::optional<std::string>(kInstanceId));
  EXPECT_EQ(received[0].header("X-Visit"), std::optional<std::string>(kVisitId));
}

}  // namespace
}  // namespace lum::launcher_metrics
