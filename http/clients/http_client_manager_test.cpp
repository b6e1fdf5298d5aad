#include "http/clients/http_client_manager.h"

#include <gtest/gtest.h>

#include <Poco/Channel.h>
#include <Poco/Logger.h>
#include <Poco/Message.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/fundamentals/pause_signal.h"
#include "foundation/strings/mask_for_log.h"
#include "http/clients/authentication_listener.h"
#include "http/clients/internal/sleep_controller.h"
#include "http/clients/threaded_client_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/registered_channels.h"

namespace lum::http {
namespace {

using namespace std::chrono_literals;
using http::testing::eventually;
using http::testing::hasNamedThread;
using http::testing::Heard;
using http::testing::RecordingListener;
using lum::testing::ServerAnswer;
using ErrorType = ResponseListener::ErrorType;

constexpr std::string_view kClientId = "01234567890123456";
constexpr std::string_view kClientSecret = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr const char* kUserAgent = "RADeveveveroru/4.2.0.4";

// What the pre-launcher passes: performs no request and reports failure.
AuthenticationTokens noTokens(RequestSender&,
                              const std::string&,
                              const std::string_view&,
                              const std::string_view&,
                              const fundamentals::Optional<std::string>&) {
  return {};
}

AuthenticationTokens validTokens(std::string accessToken, std::int64_t expiresIn) {
  AuthenticationTokens tokens;
  tokens.result = AuthenticationTokens::Result::Success;
  tokens.accessToken = std::move(accessToken);
  tokens.refreshToken = "refresh-token-5678";
  tokens.userId = 42;
  tokens.expiresIn = expiresIn;
  return tokens;
}

class CountingAuthenticationListener final : public internals::AuthenticationListener {
 public:
  void onLoginSucceeded(const AuthenticationTokens&) override {}
  void onLoginFailed(const AuthenticationTokens&) override {}
  void onAuthenticationLost() override { ++lost; }
  void onTokenRefreshed(const AuthenticationTokens&) override {}
  void onRefreshFailed(const AuthenticationTokens&) override {}
  void onTokenExpired() override { ++expired; }

  std::atomic<int> lost{0};
  std::atomic<int> expired{0};
};

// Counts the manager's signals, on whatever thread they are emitted, while it lives.
class SignalCounts {
 public:
  explicit SignalCounts(HttpClientManager& manager) {
    connections_ = {
        QObject::connect(&manager, &HttpClientManager::authSuccess,
                         [this](const AuthenticationTokens&) { ++success; }),
        QObject::connect(&manager, &HttpManager::authLost, [this] { ++lost; }),
        QObject::connect(&manager, &HttpManager::accessTokenExpired, [this] { ++expired; }),
        QObject::connect(&manager, &HttpClientManager::receivedNotAcceptableResponse,
                         [this] { ++notAcceptable; }),
        QObject::connect(&manager, &HttpClientManager::downloadSpeedUpdate, [this](BytesPerSecond speed) {
          if (speed.value > 0)
            ++nonZeroSpeeds;
        })};
  }
  ~SignalCounts() {
    for (const QMetaObject::Connection& connection : connections_)
      QObject::disconnect(connection);
  }
  SignalCounts(const SignalCounts&) = delete;
  SignalCounts& operator=(const SignalCounts&) = delete;

  std::atomic<int> success{0};
  std::atomic<int> lost{0};
  std::atomic<int> expired{0};
  std::atomic<int> notAcceptable{0};
  std::atomic<int> nonZeroSpeeds{0};

 private:
  std::vector<QMetaObject::Connection> connections_;
};

class HttpClientManagerTest : public http::testing::HttpsServerTest {
 protected:
  static void SetUpTestSuite() {
    http::testing::useEmptyClientSettings();
    HttpsServerTest::SetUpTestSuite();
  }

  // As the pre-launcher builds it, except for the download processors.
  static std::unique_ptr<HttpClientManager> makeManager(std::uint64_t downloadProcessors = 0,
                                                        TokenRequestFunction tokenFunction = noTokens) {
    return std::make_unique<HttpClientManager>(
        kClientId, kClientSecret, downloadProcessors, fundamentals::Optional<BytesPerSecond>(),
        fundamentals::globalPauseSignal(), 1, fundamentals::Optional<std::string>(),
        fundamentals::Optional<std::string>(kUserAgent), std::move(tokenFunction));
  }

  HttpRequest authorisedRequestTo(const QString& path) const {
    HttpRequest request = requestTo(path);
    request.authenticationMode = HttpRequest::AuthenticationMode::Header;
    return request;
  }

  std::shared_ptr<RecordingListener> send(HttpClientManager& manager, HttpRequest request) {
    auto listener = std::make_shared<RecordingListener>();
    manager.send(request, listener);
    return listener;
  }
};

TEST_F(HttpClientManagerTest, BuiltAsThePreLauncherBuildsItARequestGoesThroughTheNormalPair) {
  lum::testing::LogCapture capture;
  auto manager = makeManager();
  EXPECT_TRUE(capture.contains("The request queue processors created: download=0, normal=1."));
  EXPECT_TRUE(eventually([] {
    return hasNamedThread("Http Client Manager Listener Processor") &&
           hasNamedThread("Http Client Manager Request Scheduler");
  }));

  auto listener = send(*manager, requestTo("clients/1/events", HttpMethod::Post));
  ASSERT_TRUE(listener->waitForOutcome());
  const std::vector<Heard> heard = listener->heard();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].kind, Heard::Kind::Started);
  EXPECT_EQ(heard[0].thread, "Normal Request Queue Processor [0]");
  EXPECT_EQ(heard[1].kind, Heard::Kind::Finished);
  EXPECT_EQ(heard[1].status, fundamentals::Optional<HttpStatusCode>(HttpStatusCode::NoContent));
  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].header("User-Agent"), std::optional<std::string>(kUserAgent));

  capture.clear();
  manager.reset();
  const std::vector<std::string> steps = {"Aborting HTTP client manager.",
                                          "Aborting all outstanding requests.",
                                          "Waiting for the request scheduler to complete.",
                                          "Waiting for the listener processor to complete.",
                                          "Destruction of HTTP client manager completed.",
                                          "Destroying authenticated HTTP client."};
  const std::vector<std::string> texts = capture.texts();
  auto position = texts.begin();
  for (const std::string& step : steps) {
    SCOPED_TRACE(step);
    position = std::find_if(position, texts.end(),
                            [&](const std::string& text) { return text.find(step) != std::string::npos; });
    ASSERT_NE(position, texts.end());
  }
  EXPECT_FALSE(hasNamedThread("Http Client Manager Listener Processor"));
  EXPECT_FALSE(hasNamedThread("Http Client Manager Request Scheduler"));
  EXPECT_FALSE(hasNamedThread("Normal Request Queue Processor [0]"));
}

TEST_F(HttpClientManagerTest, HeadersProvidersAndShutdownReachTheSendersOfEveryActivePair) {
  for (const std::uint64_t downloadProcessors : {0u, 1u}) {
    SCOPED_TRACE(downloadProcessors);
    server->setAnswer(ServerAnswer{});
    auto manager = makeManager(downloadProcessors);
    manager->addHeadersProvider([] {
      return std::unordered_map<std::string, std::string>{{"X-Instance", "abc"}};
    });
    std::vector<RequestType> types = {RequestType::Normal};
    if (downloadProcessors > 0)
      types.push_back(RequestType::GameDownload);

    for (const RequestType type : types) {
      auto listener = send(*manager, requestTo("provided", HttpMethod::Get, type));
      ASSERT_TRUE(listener->waitForOutcome());
      EXPECT_EQ(server->requests().back().header("X-Instance"), std::optional<std::string>("abc"));
    }

    manager->shutdown();
    const std::size_t sent = server->requests().size();
    for (const RequestType type : types) {
      auto refused = send(*manager, requestTo("refused", HttpMethod::Get, type));
      // Refused at once, on the caller's thread.
      const std::vector<Heard> heard = refused->heard();
      ASSERT_EQ(heard.size(), 1u);
      EXPECT_EQ(heard[0].error, fundamentals::Optional<ErrorType>(ErrorType::BrokenDueToPauseOrAbort));
      EXPECT_EQ(heard[0].thread, http::testing::currentThreadName());
    }
    EXPECT_EQ(server->requests().size(), sent);
  }
}

TEST_F(HttpClientManagerTest, AnExpiredTokenIsMadeInvalidAndEveryListenerHearsItOnce) {
  lum::testing::RegisteredChannels channels({"Security"});
  lum::testing::LogCapture capture;
  auto manager = makeManager();
  SignalCounts heardSignals(*manager);
  auto listener = std::make_shared<CountingAuthenticationListener>();
  manager->addAuthenticationListener(listener);

  // Expires in 0 seconds: expired at the next test.
  manager->setAsAuthenticated(validTokens("access-token-1234", 0));
  EXPECT_TRUE(manager->isAuthenticated());
  EXPECT_EQ(heardSignals.success.load(), 0);
  EXPECT_TRUE(capture.contains(fmt::format(
      "HttpClientManager::setAsAuthenticated with user ID 42, refresh token {}, access token {}",
      fundamentals::maskForLog("refresh-token-5678"), fundamentals::maskForLog("access-token-1234"))));
  EXPECT_FALSE(capture.contains("access-token-1234"));
  EXPECT_FALSE(capture.contains("refresh-token-5678"));

  ASSERT_TRUE(eventually([&] { return listener->expired.load() > 0; }));
  EXPECT_EQ(manager->tokenState(), TokenState::Invalid);
  EXPECT_FALSE(manager->isAuthenticated());
  EXPECT_FALSE(manager->hasValidAccessToken());
  EXPECT_TRUE(capture.contains("Assuming that current access token has expired: now="));
  // An Invalid token does not expire again.
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(listener->expired.load(), 1);
  EXPECT_EQ(heardSignals.expired.load(), 1);
}

TEST_F(HttpClientManagerTest, ARejectedRefreshFailsTheWaitingRequestAndTheNextOneRefreshesAgain) {
  std::atomic<int> tokenRequests{0};
  auto manager = makeManager(0, [&](RequestSender&, const std::string&, const std::string_view&,
                                    const std::string_view&, const fundamentals::Optional<std::string>&) {
    if (++tokenRequests == 1) {
      AuthenticationTokens rejected;
      rejected.result = AuthenticationTokens::Result::InvalidRequest;
      return rejected;
    }
    return validTokens("fresh-access-token", 3600);
  });
  SignalCounts heardSignals(*manager);
  manager->setAsAuthenticated(validTokens("expired-token", 0));
  ASSERT_TRUE(eventually([&] { return manager->tokenState() == TokenState::Invalid; }));

  HttpRequest request = requestTo("private");
  request.authenticationMode = HttpRequest::AuthenticationMode::Header;
  auto rejected = send(*manager, request);
  // The refresh ran on this thread and was rejected: the request fails at once instead of waiting.
  EXPECT_EQ(tokenRequests.load(), 1);
  EXPECT_EQ(heardSignals.lost.load(), 1);
  const std::vector<Heard> heard = rejected->heard();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].error, fundamentals::Optional<ErrorType>(ErrorType::Other));
  EXPECT_TRUE(server->requests().empty());

  // The next request refreshes again; it goes once the token is valid.
  auto listener = send(*manager, request);
  EXPECT_EQ(tokenRequests.load(), 2);
  ASSERT_TRUE(listener->waitForOutcome());
  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Authorization"), std::optional<std::string>("Bearer fresh-access-token"));
  EXPECT_EQ(listener->heard().back().status,
            fundamentals::Optional<HttpStatusCode>(HttpStatusCode::NoContent));
}

// Runs a function on the logging thread for every message logged while it lives, after the capture that
// was active when it was made has the message, with no lock held. Made after that capture, gone before it.
class LogObserver {
 public:
  using Observer = std::function<void(const std::string& text)>;

  explicit LogObserver(Observer observer) {
    Poco::Channel::Ptr capture = Poco::Logger::root().getChannel();
    Poco::Logger::setChannel("", Poco::Channel::Ptr(new Channel(std::move(capture), std::move(observer))));
  }
  ~LogObserver() { Poco::Logger::setChannel("", previous_); }
  LogObserver(const LogObserver&) = delete;
  LogObserver& operator=(const LogObserver&) = delete;

 private:
  class Channel final : public Poco::Channel {
   public:
    Channel(Poco::Channel::Ptr next, Observer observer) : next_(std::move(next)), observer_(std::move(observer)) {}
    void log(const Poco::Message& message) override {
      if (next_) next_->log(message);
      observer_(message.getText());
    }

   private:
    Poco::Channel::Ptr next_;
    const Observer observer_;
  };

  const Poco::Channel::Ptr previous_ = Poco::Logger::root().getChannel();
};

// An observer that sends `request` through the manager `target` points at as soon as the listener
// processor has found the token expired, once, on that thread: the request then waits for the refresh
// that the listener processor runs.
LogObserver::Observer sendingOnceTheTokenHasExpired(HttpRequest request,
                                                    std::shared_ptr<RecordingListener> listener,
                                                    const std::atomic<HttpClientManager*>& target) {
  auto sent = std::make_shared<std::atomic<bool>>(false);
  return [request, listener, sent, &target](const std::string& text) {
    if (text.find("Assuming that current access token has expired") == std::string::npos ||
        sent->exchange(true))
      return;
    HttpRequest copy = request;
    target.load()->send(copy, listener);
  };
}

TEST_F(HttpClientManagerTest, ARequestQueuedAsTheTokenExpiresIsSentAfterExactlyOneRefresh) {
  lum::testing::LogCapture capture;
  // The request asks for the token just as the listener processor has found it expired.
  const auto listener = std::make_shared<RecordingListener>();
  std::atomic<HttpClientManager*> target{nullptr};
  const LogObserver observer(sendingOnceTheTokenHasExpired(authorisedRequestTo("private"), listener, target));
  // The manager is given texts that change and go right after it is built.
  auto clientId = std::make_unique<std::string>(kClientId);
  auto clientSecret = std::make_unique<std::string>(kClientSecret);
  std::atomic<int> tokenRequests{0};
  auto manager = std::make_unique<HttpClientManager>(
      *clientId, *clientSecret, 0, fundamentals::Optional<BytesPerSecond>(), fundamentals::globalPauseSignal(),
      1, fundamentals::Optional<std::string>(), fundamentals::Optional<std::string>(kUserAgent),
      [&](RequestSender&, const std::string& refreshToken, const std::string_view& id,
          const std::string_view& secret, const fundamentals::Optional<std::string>&) {
        ++tokenRequests;
        EXPECT_EQ(refreshToken, "refresh-token-5678");
        EXPECT_EQ(id, kClientId);
        EXPECT_EQ(secret, kClientSecret);
        return validTokens("fresh-access-token", 3600);
      });
  target = manager.get();
  clientId->assign(clientId->size(), 'x');
  clientSecret->assign(clientSecret->size(), 'y');
  clientId.reset();
  clientSecret.reset();

  manager->setAsAuthenticated(validTokens("expiring-token", -1));

  ASSERT_TRUE(listener->waitForOutcome());
  EXPECT_EQ(tokenRequests.load(), 1);
  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Authorization"), std::optional<std::string>("Bearer fresh-access-token"));
  EXPECT_EQ(listener->heard().back().status,
            fundamentals::Optional<HttpStatusCode>(HttpStatusCode::NoContent));
  EXPECT_EQ(manager->tokenState(), TokenState::Valid);
}

// Keeps the steady time of each call, for the loops' pace.
class CallTimes {
 public:
  std::size_t add() {
    std::lock_guard guard(mutex_);
    times_.push_back(std::chrono::steady_clock::now());
    return times_.size();
  }
  std::vector<std::chrono::steady_clock::time_point> times() const {
    std::lock_guard guard(mutex_);
    return times_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::chrono::steady_clock::time_point> times_;
};

// A listener that fails every expiry notification and, the first two times, makes the token expire again,
// so that the next pass of the listener processor fails too.
class FailingExpiryListener final : public internals::AuthenticationListener {
 public:
  explicit FailingExpiryListener(HttpClientManager& manager) : manager_(manager) {}
  void onLoginSucceeded(const AuthenticationTokens&) override {}
  void onLoginFailed(const AuthenticationTokens&) override {}
  void onAuthenticationLost() override {}
  void onTokenRefreshed(const AuthenticationTokens&) override {}
  void onRefreshFailed(const AuthenticationTokens&) override {}
  void onTokenExpired() override {
    if (calls.add() < 3)
      manager_.setAsAuthenticated(validTokens("expired-again", -1));
    throw std::runtime_error("listener failed");
  }

  CallTimes calls;

 private:
  HttpClientManager& manager_;
};

// Fails every error notification by throwing and, the first two times, sends its request again, so that
// the next pass of the request scheduler fails too.
class FailingResendingListener final : public ResponseListener {
 public:
  FailingResendingListener(HttpClientManager& manager, HttpRequest request)
      : manager_(manager), request_(std::move(request)) {}
  void onStarted(const HttpRequest&) override {}
  void onFinished(const HttpRequest&, const HttpResponse&) override {}
  void onError(const HttpRequest&, ErrorType error, const fundamentals::Optional<HttpResponse>&) override {
    EXPECT_EQ(error, ErrorType::Other);
    if (calls.add() < 3) {
      HttpRequest again = request_;
      manager_.send(again, self.lock());
    }
    throw std::runtime_error("listener failed");
  }

  CallTimes calls;
  std::weak_ptr<FailingResendingListener> self;

 private:
  HttpClientManager& manager_;
  const HttpRequest request_;
};

TEST_F(HttpClientManagerTest, BothLoopsPauseAfterAPassThatThrew) {
  lum::testing::LogCapture capture;
  const auto paceOf = [](const CallTimes& calls) {
    const auto times = calls.times();
    return times.size() < 3 ? std::chrono::nanoseconds(0) : times[2] - times[0];
  };
  {
    auto manager = makeManager();
    auto listener = std::make_shared<FailingExpiryListener>(*manager);
    manager->addAuthenticationListener(listener);
    manager->setAsAuthenticated(validTokens("expired", -1));

    ASSERT_TRUE(eventually([&] { return listener->calls.times().size() == 3; }));
    // Three passes are two pauses of 50 ms apart.
    EXPECT_GE(paceOf(listener->calls), 100ms);
    EXPECT_TRUE(capture.contains("An exception occurred while processing request listeners. listener failed"));
    manager.reset();
  }
  {
    // Every token it gets has expired, so the request waits again each time it is sent.
    auto manager = makeManager(0, [](RequestSender&, const std::string&, const std::string_view&,
                                     const std::string_view&, const fundamentals::Optional<std::string>&) {
      return validTokens("expired", -1);
    });
    // Sending through the Normal pair throws on the caller's thread.
    manager->addHeadersProvider([]() -> std::unordered_map<std::string, std::string> {
      throw std::runtime_error("no headers today");
    });
    manager->setAsAuthenticated(validTokens("expired", -1));
    HttpRequest request = requestTo("private");
    request.authenticationMode = HttpRequest::AuthenticationMode::Header;
    auto listener = std::make_shared<FailingResendingListener>(*manager, request);
    listener->self = listener;
    manager->send(request, listener);

    ASSERT_TRUE(eventually([&] { return listener->calls.times().size() == 3; }));
    EXPECT_GE(paceOf(listener->calls), 100ms);
    EXPECT_TRUE(capture.contains("An exception occurred while scheduling requests. listener failed"));
    EXPECT_TRUE(capture.contains("no headers today"));
    manager.reset();
    EXPECT_EQ(listener->calls.times().size(), 3u);
  }
}

TEST_F(HttpClientManagerTest, LoggingOut) {
  struct Case {
    const char* name;
    bool authenticatedBefore;
    bool force;
    int expectedAuthLost;
  };
  const Case cases[] = {
      {"logOut without a token", false, false, 0},
      {"logOut with a token", true, false, 1},
      {"forceLogOut without a token", false, true, 1},
      {"forceLogOut with a token", true, true, 1},
  };
  auto manager = makeManager();
  for (const Case& expected : cases) {
    SCOPED_TRACE(expected.name);
    if (expected.authenticatedBefore)
      manager->setAsAuthenticated(validTokens("access-token-1234", 3600));
    SignalCounts heardSignals(*manager);
    if (expected.force) {
      manager->forceLogOut();
    } else {
      manager->logOut();
    }
    EXPECT_EQ(heardSignals.lost.load(), expected.expectedAuthLost);
    EXPECT_EQ(manager->tokenState(), TokenState::NotAvailable);
    EXPECT_FALSE(manager->isAuthenticated());
    EXPECT_EQ(manager->accessToken(), "");
  }
}

TEST_F(HttpClientManagerTest, A401AnsweredAfterALogoutReachesItsListener) {
  server->setAnswer(ServerAnswer{.status = 401, .hold = true});
  auto manager = makeManager();
  manager->setAsAuthenticated(validTokens("access-token-1234", 3600));
  auto listener = send(*manager, authorisedRequestTo("private"));
  ASSERT_EQ(server->waitForRequests(1, 10s).size(), 1u);

  manager->forceLogOut();
  server->releaseHeld();

  // Nothing would ever send it again without a token.
  ASSERT_TRUE(listener->waitForOutcome());
  EXPECT_EQ(listener->heard().back().status,
            fundamentals::Optional<HttpStatusCode>(HttpStatusCode::Unauthorized));
  EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(HttpClientManagerTest, ATokenThatLastsLongerThanTheClockCanCountIsUsable) {
  lum::testing::LogCapture capture;
  std::atomic<int> tokenRequests{0};
  auto manager = makeManager(0, [&](RequestSender&, const std::string&, const std::string_view&,
                                    const std::string_view&, const fundamentals::Optional<std::string>&) {
    ++tokenRequests;
    return AuthenticationTokens();
  });
  manager->setAsAuthenticated(validTokens("long-lived-token", std::numeric_limits<std::int64_t>::max()));
  EXPECT_TRUE(manager->hasValidAccessToken());

  auto listener = send(*manager, authorisedRequestTo("private"));

  ASSERT_TRUE(listener->waitForOutcome());
  EXPECT_EQ(listener->heard().back().status,
            fundamentals::Optional<HttpStatusCode>(HttpStatusCode::NoContent));
  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Authorization"), std::optional<std::string>("Bearer long-lived-token"));
  EXPECT_EQ(tokenRequests.load(), 0);
  EXPECT_FALSE(capture.contains("Assuming that current access token has expired"));
}

TEST_F(HttpClientManagerTest, DestroyingTheManagerDuringARefreshBreaksOffTheRequestThatWaitsForIt) {
  lum::testing::LogCapture capture;
  const auto listener = std::make_shared<RecordingListener>();
  std::atomic<HttpClientManager*> target{nullptr};
  // The request asks for the token just as the listener processor has found it expired, so it waits for
  // the refresh that the listener processor runs; the refresh succeeds once the teardown waits for it.
  const LogObserver observer(sendingOnceTheTokenHasExpired(authorisedRequestTo("private"), listener, target));
  std::atomic<int> tokenRequests{0};
  auto manager = makeManager(0, [&](RequestSender&, const std::string&, const std::string_view&,
                                    const std::string_view&, const fundamentals::Optional<std::string>&) {
    ++tokenRequests;
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (!capture.contains("Waiting for the listener processor to complete.")) {
      if (std::chrono::steady_clock::now() > giveUp) {
        ADD_FAILURE() << "the teardown never waited for the listener processor";
        break;
      }
      std::this_thread::sleep_for(5ms);
    }
    return validTokens("fresh-access-token", 3600);
  });
  target = manager.get();
  manager->setAsAuthenticated(validTokens("expiring-token", -1));
  ASSERT_TRUE(eventually([&] { return tokenRequests.load() == 1; }));

  manager.reset();

  const std::vector<Heard> heard = listener->heard();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].kind, Heard::Kind::Error);
  EXPECT_EQ(heard[0].error, fundamentals::Optional<ErrorType>(ErrorType::BrokenDueToPauseOrAbort));
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(HttpClientManagerTest, LoweringTheNumberOfProcessorsLetsTheRequestInFlightFinish) {
  struct Case {
    const char* name;
    RequestType type;
    std::function<void(HttpClientManager&, std::uint64_t)> setCount;
  };
  const Case cases[] = {
      {"normal", RequestType::Normal,
       [](HttpClientManager& manager, std::uint64_t count) { manager.setNormalProcessorCount(count); }},
      {"download", RequestType::GameDownload,
       [](HttpClientManager& manager, std::uint64_t count) { manager.setDownloadProcessorCount(count); }},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    server = std::make_unique<lum::testing::HttpsTestServer>(
        *certificates_, 0, ServerAnswer{.status = 200, .body = "late", .hold = true});
    auto manager = makeManager(2);
    testCase.setCount(*manager, 2);
    auto listener = send(*manager, requestTo("late", HttpMethod::Get, testCase.type));
    ASSERT_EQ(server->waitForRequests(1, 10s).size(), 1u);

    testCase.setCount(*manager, 1);
    server->releaseHeld();

    ASSERT_TRUE(listener->waitForOutcome());
    const std::vector<Heard> heard = listener->heard();
    EXPECT_EQ(heard.back().kind, Heard::Kind::Finished);
    EXPECT_EQ(heard.back().status, fundamentals::Optional<HttpStatusCode>(HttpStatusCode::Ok));
    EXPECT_EQ(listener->outcomes(), 1u);
    // The remaining worker serves the next one.
    auto next = send(*manager, requestTo("next", HttpMethod::Get, testCase.type));
    ASSERT_TRUE(next->waitForOutcome());
    EXPECT_EQ(next->heard().back().status, fundamentals::Optional<HttpStatusCode>(HttpStatusCode::Ok));
  }
}

TEST_F(HttpClientManagerTest, AuthenticatedOfflineKeepsOnlyTheUser) {
  lum::testing::LogCapture capture;
  auto manager = makeManager();
  manager->setAsAuthenticatedOffline(77);
  EXPECT_EQ(manager->userId(), 77u);
  EXPECT_EQ(manager->tokenState(), TokenState::NotAvailable);
  EXPECT_FALSE(manager->isAuthenticated());
  EXPECT_TRUE(capture.contains("Setting user as authenticated offline with userId 77."));
}

TEST_F(HttpClientManagerTest, ChangingProcessorCountsAndTheDownloadLimit) {
  lum::testing::LogCapture capture;
  auto manager = makeManager(1);

  manager->setNormalProcessorCount(2);
  manager->setDownloadProcessorCount(3);
  EXPECT_TRUE(capture.contains("Changing number of normal request queue processors from 1 to 2"));
  EXPECT_TRUE(capture.contains("Changing number of download request queue processors from 1 to 3"));
  EXPECT_TRUE(eventually([] {
    return hasNamedThread("Normal Request Queue Processor [1]") &&
           hasNamedThread("Game Download Request Queue Processor [2]");
  }));

  EXPECT_FALSE(manager->isDownloadBandwidthLimited());
  manager->setDownloadBandwidthLimit(BytesPerSecond{1048576});
  EXPECT_TRUE(manager->isDownloadBandwidthLimited());
  EXPECT_TRUE(
      capture.contains("Changed the bandwidth limit in the 'Game Download' processor to 1048576 bytes/s."));

  manager->setDownloadBandwidthLimit({});
  EXPECT_FALSE(manager->isDownloadBandwidthLimited());
  EXPECT_TRUE(capture.contains("Changed the bandwidth limit in the 'Game Download' processor to <NULL>."));
  EXPECT_EQ(capture.count("Bandwidth limit switched off."), 1u);
}

TEST_F(HttpClientManagerTest, WithoutDownloadProcessorsTheDownloadSettingsChangeNothing) {
  lum::testing::LogCapture capture;
  auto manager = makeManager();
  manager->setDownloadProcessorCount(2);
  manager->setDownloadBandwidthLimit(BytesPerSecond{1048576});
  manager->changeEnableDownloadSpeedCalculations(true);
  EXPECT_FALSE(manager->isDownloadBandwidthLimited());
  EXPECT_EQ(capture.count("No download request queue processors were created"), 3u);
  EXPECT_FALSE(hasNamedThread("Game Download Request Queue Processor [0]"));

  // The Normal count still changes.
  manager->setNormalProcessorCount(1);
  EXPECT_TRUE(capture.contains("The number of normal request queue processors is already at 1."));
}

TEST_F(HttpClientManagerTest, DownloadSpeedIsSignalledWhileItsCalculationIsOn) {
  server->setAnswer(ServerAnswer{200, std::string(256 * 1024, 'x')});
  auto manager = makeManager(1);
  SignalCounts heardSignals(*manager);
  manager->changeEnableDownloadSpeedCalculations(true);

  auto listener = send(*manager, requestTo("file", HttpMethod::Get, RequestType::GameDownload));
  ASSERT_TRUE(listener->waitForOutcome());
  // The bytes reach the calculator, and its speed the manager, through this thread's events.
  EXPECT_TRUE(eventually([&] { return heardSignals.nonZeroSpeeds.load() > 0; }, 5s));
  manager->changeEnableDownloadSpeedCalculations(false);
}

TEST_F(HttpClientManagerTest, ANotAcceptableAnswerIsSignalled) {
  server->setAnswer(ServerAnswer{406, "no"});
  auto manager = makeManager();
  SignalCounts heardSignals(*manager);
  auto listener = send(*manager, requestTo("events"));
  ASSERT_TRUE(listener->waitForOutcome());
  EXPECT_TRUE(eventually([&] { return heardSignals.notAcceptable.load() == 1; }));
}

TEST_F(HttpClientManagerTest, SleepAndWakeOnlyLog) {
  lum::testing::LogCapture capture;
  auto manager = makeManager();
  emit scheduling::globalSleepController().sleep();
  emit scheduling::globalSleepController().wake(3600s);
  EXPECT_TRUE(capture.contains("Sleep occurred. Should stop HttpClientManager."));
  EXPECT_TRUE(capture.contains("Wake occurred. Should restart HttpClientManager."));
  auto listener = send(*manager, requestTo("events"));
  ASSERT_TRUE(listener->waitForOutcome());
  EXPECT_EQ(listener->heard().back().kind, Heard::Kind::Finished);
}

TEST_F(HttpClientManagerTest, DestructionEndsEveryRequestWithExactlyOneOutcome) {
  server->setAnswer(ServerAnswer{204, "", true});
  auto manager = makeManager();
  auto inFlight = send(*manager, requestTo("held"));
  ASSERT_EQ(server->waitForRequests(1, 10s).size(), 1u);
  std::vector<std::shared_ptr<RecordingListener>> queued;
  for (int index = 0; index < 3; ++index)
    queued.push_back(send(*manager, requestTo("queued")));

  // The worker is inside the held request while the manager goes; the server lets it go once the teardown
  // has reached the workers (after the manager's threads and the pair's scheduling thread are joined).
  std::thread release([this] {
    std::this_thread::sleep_for(800ms);
    server.reset();
  });
  manager.reset();
  release.join();

  // Whether the worker still takes a queued request after the held one depends on how far the teardown
  // got by then; either way no listener is left without an outcome.
  EXPECT_EQ(inFlight->outcomes(), 1u);
  for (const auto& listener : queued)
    EXPECT_EQ(listener->outcomes(), 1u);
}

}  // namespace
}  // namespace lum::http
