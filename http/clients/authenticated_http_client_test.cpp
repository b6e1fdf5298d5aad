/*
 * Runs the authenticated client against recording senders, a clock that is moved by hand and a
 * token function that each test can replace. A test brings the client into a token state, sends
 * requests, answers them through the listeners the senders recorded, and then compares what the
 * request listeners, the authentication listeners and the log received. Refreshes run inside the
 * call that triggers them, so most checks need no waiting. A successful refresh leaves the waiting
 * requests in the list; the tests call sendScheduledRequests themselves to send them. Tests in
 * which client code calls back into the client run under a time limit, because a lock held there
 * would block for ever.
 */
#include "http/clients/authenticated_http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/error_handling/traced_error.h"
#include "foundation/fundamentals/optional_formatter.h"
#include "foundation/strings/mask_for_log.h"
#include "http/clients/header_value_registry.h"
#include "http/clients/threaded_client_test_support.h"
#include "http/transport/recording_request_sender_test_support.h"
#include "http/values/manual_steady_clock_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/registered_channels.h"

namespace lum::http::internals {
namespace {

using namespace std::chrono_literals;
using http::testing::RecordingSenders;
using http::testing::responseWith;
using http::testing::SentRequest;
using ErrorType = ResponseListener::ErrorType;

// The masking test searches the whole log for this text and for the secret, so neither may also
// occur in an ordinary log message.
constexpr std::string_view kClientId = "12345678901234567";
constexpr std::string_view kClientSecret = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Keeps what a request's listener heard, in order.
class RecordingResponseListener final : public ResponseListener {
 public:
  void onStarted(const HttpRequest&) override { add("started"); }
  void onFinished(const HttpRequest&, const HttpResponse& response) override {
    // The status is written as its number, so a 401 is kept as "finished 401", the form in which
    // the tests compare it.
    add(fmt::format("finished {:`none`{:c}}", response.statusCode));
  }
  void onError(const HttpRequest&, ErrorType error, const fundamentals::Optional<HttpResponse>&) override {
    add(fmt::format("error {}", error));
  }
  // Returns a copy made under the lock, so the caller can compare it while another thread may
  // still be adding events.
  std::vector<std::string> heard() const {
    std::lock_guard guard(mutex_);
    return heard_;
  }

 private:
  void add(std::string event) {
    std::lock_guard guard(mutex_);
    heard_.push_back(std::move(event));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> heard_;
};

// Keeps the authentication notifications by name and in order. The order matters where one call
// causes two of them, as an expiry followed by a refresh does.
class RecordingAuthenticationListener final : public AuthenticationListener {
 public:
  void onLoginSucceeded(const AuthenticationTokens&) override { add("loginSucceeded"); }
  void onLoginFailed(const AuthenticationTokens&) override { add("loginFailed"); }
  void onAuthenticationLost() override { add("authenticationLost"); }
  void onTokenRefreshed(const AuthenticationTokens&) override { add("tokenRefreshed"); }
  void onRefreshFailed(const AuthenticationTokens&) override { add("refreshFailed"); }
  void onTokenExpired() override { add("tokenExpired"); }

  std::vector<std::string> heard() const {
    std::lock_guard guard(mutex_);
    return heard_;
  }
  // Runs on the notifying thread after each notification.
  std::function<void()> afterEach;

 private:
  // The inner block releases the lock before afterEach runs. The mutex is not recursive, so a
  // callback that called heard() with the lock still held would block itself.
  void add(std::string event) {
    {
      std::lock_guard guard(mutex_);
      heard_.push_back(std::move(event));
    }
    // Read without the lock, so a test has to set the callback before a notification can arrive.
    if (afterEach) afterEach();
  }
  mutable std::mutex mutex_;
  std::vector<std::string> heard_;
};

// Builds a token answer with a lifetime of 3600 seconds unless told otherwise; the tests advance
// the clock by 3601 seconds to pass it. The user identifier 42 and the extra text are fixed
// because later checks expect exactly these values back from the client.
AuthenticationTokens tokens(std::string access, std::string refresh, std::int64_t expiresIn = 3600,
                            AuthenticationTokens::Result result = AuthenticationTokens::Result::Success) {
  AuthenticationTokens tokens;
  tokens.result = result;
  tokens.accessToken = std::move(access);
  tokens.refreshToken = std::move(refresh);
  tokens.userId = 42;
  tokens.expiresIn = expiresIn;
  tokens.extra = std::string("extra-text");
  return tokens;
}

// An answer without usable tokens: both texts are empty and the lifetime is zero, so only the
// result tells the client what happened.
AuthenticationTokens failed(AuthenticationTokens::Result result) { return tokens("", "", 0, result); }

// A reaction for a recording sender that answers during the send call itself, with 204. The
// listener has therefore heard the result by the time the send returns.
void finishWithNoContent(const HttpRequest& request, const std::shared_ptr<ResponseListener>& listener) {
  listener->onFinished(request, responseWith(request, HttpStatusCode::NoContent));
}

HttpRequest requestWith(HttpRequest::AuthenticationMode mode, RequestType type = RequestType::Normal) {
  HttpRequest request(mode, HttpRequest::Priority::Medium);
  request.method = HttpMethod::Get;
  request.url = {Scheme::Https, "api.example", std::uint16_t{443}};
  request.path = "users/me";
  request.requestType = type;
  return request;
}

// Collects every value stored under the name instead of the first one, so a stale token left
// beside the new one would show up as a second entry.
std::vector<std::string> queryValues(const HttpRequest& request, const std::string& name) {
  std::vector<std::string> values;
  for (const auto& [key, value] : request.query) {
    if (key == name) values.push_back(value);
  }
  return values;
}

// Returns a marker text when the header is absent, which keeps that case apart from a header that
// is present with an empty value.
std::string authorizationOf(const HttpRequest& request) {
  const auto header = request.headers.find("authorization");
  return header == request.headers.end() ? std::string("<none>") : header->second;
}

// Runs `work` on a thread of its own and ends the test process when it does not return in time: a lock
// held across a callback shows as a deadlock, which must not hang the suite.
void runWithinTenSeconds(const std::function<void()>& work) {
  // The promise is fulfilled only after the work has returned, so the future becoming ready means
  // the thread can be joined without a long wait. The work must not throw: an exception leaving a
  // thread's function ends the process.
  std::promise<void> done;
  auto finished = done.get_future();
  std::thread thread([&] {
    work();
    done.set_value();
  });
  // On a timeout the thread is stuck and cannot be joined, and destroying a joinable std::thread
  // would call std::terminate. Leaving through _Exit skips destructors, which might themselves
  // wait for the blocked lock.
  if (finished.wait_for(10s) != std::future_status::ready) {
    std::fprintf(stderr, "Deadlock: a lock of the client was held while it called out.\n");
    std::_Exit(EXIT_FAILURE);
  }
  thread.join();
}

// A client that sends through recording senders, with a token function the test decides on.
struct Harness {
  using Refresh = std::function<AuthenticationTokens(const std::string& refreshToken)>;

  // The token function given to the client captures this harness by address, so a harness has to
  // stay where it was built. The other members already have their initial values when this body
  // runs, which lets the client take references to the clock and the senders.
  Harness() {
    client = std::make_unique<AuthenticatedHttpClient>(
        kClientId, kClientSecret, clock, senders, authListener,
        [this](RequestSender& sender, const std::string& refreshToken, const std::string_view& clientId,
               const std::string_view& clientSecret, const fundamentals::Optional<std::string>& extra) {
          // A refresh has to go through the normal sender, whichever kind of request made it
          // necessary. These expectations run on each refresh in each test that uses the harness.
          EXPECT_EQ(&sender, &senders.normal);
          EXPECT_EQ(clientId, kClientId);
          EXPECT_EQ(clientSecret, kClientSecret);
          EXPECT_EQ(extra, fundamentals::Optional<std::string>(std::string("extra-text")));
          // Counted before the refresh function is called, so a refresh that is still blocked
          // inside that function is included. The "refresh running" case relies on this when it
          // expects 1.
          ++refreshCount;
          // Looks up the member at the time of the call, so a test can exchange the function after
          // the client was built, or between two refreshes.
          return refresh(refreshToken);
        });
  }

  // Valid tokens "access-1" and "refresh-1", then the state the test asks for.
  void authenticate(TokenState state = TokenState::Valid) {
    // The tokens are always set first, because a refresh needs a refresh token to offer. With the
    // state then moved to Invalid, the next request that asks for authorisation has to wait and
    // starts a refresh on its own thread.
    client->setAsAuthenticated(tokens("access-1", "refresh-1"));
    if (state != TokenState::Valid) client->setAccessTokenState(state);
  }

  // Declared first and so destroyed last: it is still there for what the client logs while it is
  // torn down.
  lum::testing::LogCapture capture;
  http::testing::ManualSteadyClock clock;
  RecordingSenders senders;
  std::shared_ptr<RecordingAuthenticationListener> authListener =
      std::make_shared<RecordingAuthenticationListener>();
  // Unless a test says otherwise a refresh fails, so a test has to supply new tokens itself before
  // it can see a request sent after a refresh.
  Refresh refresh = [](const std::string&) { return failed(AuthenticationTokens::Result::Failed); };
  // Atomic because in the "refresh running" case the refresh counts on a second thread while the
  // test thread reads the number.
  std::atomic<int> refreshCount{0};
  // Declared last so that it is destroyed first. Its destructor still tells listeners and writes
  // to the log, which needs the members above to be alive.
  std::unique_ptr<AuthenticatedHttpClient> client;
};

// What has become of the request that asks for authorisation by the time sendRequest returns:
// passed to a sender, ended with an error, or kept in the client's list.
enum class Fate { SentWithAuthorization, FailedAtOnce, Held };

struct TokenStateCase {
  const char* name;
  // Brings the client into the state; may return a clean-up to run after the checks.
  std::function<std::function<void()>(Harness&)> arrange;
  // This and the two numbers below are compared after both requests were sent and before the
  // clean-up runs. The number held also includes a request that the arrangement itself left
  // waiting.
  Fate fate;
  std::size_t held;
  int refreshes;
};

// Sends two requests in each state, one that asks for authorisation and one that does not. The
// second goes out whatever the state, which shows that the token state holds back only the
// requests that need a token.
TEST(AuthenticatedHttpClientTest, WhatHappensToARequestDependsOnTheTokenState) {
  const TokenStateCase cases[] = {
      {"no token", [](Harness&) { return std::function<void()>(); }, Fate::FailedAtOnce, 0, 0},
      {"valid",
       [](Harness& h) {
         h.authenticate();
         return std::function<void()>();
       },
       Fate::SentWithAuthorization, 0, 0},
      {"expired",
       [](Harness& h) {
         h.authenticate();
         // One second past the lifetime of 3600. The state remains Valid because nothing has
         // tested the expiry yet, and a refresh starts only for an Invalid token; hence one
         // request is held and no refresh is counted.
         h.clock.advance(3601s);
         return std::function<void()>();
       },
       Fate::Held, 1, 0},
      {"refresh running",
       [](Harness& h) {
         h.authenticate(TokenState::Invalid);
         // The two promises set the order between the threads: one reports that the refresh has
         // begun, the other lets it end. They are shared because the refresh function and the
         // clean-up use them after this arrangement has returned.
         auto entered = std::make_shared<std::promise<void>>();
         auto release = std::make_shared<std::promise<void>>();
         // Can run only once, since a promise can be fulfilled once and gives out its future once.
         h.refresh = [entered, release](const std::string&) {
           entered->set_value();
           release->get_future().wait();
           return tokens("access-2", "refresh-2");
         };
         // The first waiting request starts the refresh on its own thread and stays inside it.
         auto first = std::make_shared<std::thread>([&h] {
           HttpRequest request = requestWith(HttpRequest::AuthenticationMode::Header);
           h.client->sendRequest(request, nullptr);
         });
         // Without this wait the test's own request might be queued first and would then run the
         // blocking refresh on the test thread, with nobody left to release it.
         EXPECT_EQ(entered->get_future().wait_for(10s), std::future_status::ready);
         // Ends the refresh and joins the thread before the harness goes, because that thread uses
         // the harness by reference. Until then two requests are held: the one from the thread and
         // the one from the test.
         return std::function<void()>([release, first] {
           release->set_value();
           first->join();
         });
       },
       Fate::Held, 2, 1},
      {"refresh failed",
       [](Harness& h) {
         // The request is queued, runs the refresh on this very thread and is failed by its
         // outcome, all within sendRequest. So nothing is held afterwards although one refresh was
         // made.
         h.authenticate(TokenState::Invalid);
         h.refresh = [](const std::string&) { return failed(AuthenticationTokens::Result::Failed); };
         return std::function<void()>();
       },
       Fate::FailedAtOnce, 0, 1},
  };
  for (const TokenStateCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    Harness h;
    const auto cleanUp = testCase.arrange(h);
    const auto authorisedListener = std::make_shared<RecordingResponseListener>();
    const auto openListener = std::make_shared<RecordingResponseListener>();
    HttpRequest authorised = requestWith(HttpRequest::AuthenticationMode::Header);
    HttpRequest open = requestWith(HttpRequest::AuthenticationMode::None);

    h.client->sendRequest(authorised, authorisedListener);
    h.client->sendRequest(open, openListener);

    // A request that asks for no authorisation is sent as it is, whatever the tokens.
    const auto sent = h.senders.normal.sent();
    // The open request was sent second, so it has to be the last one recorded; an authorised
    // request that was also sent comes before it.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().request.id, open.id);
    EXPECT_EQ(sent.back().listener, openListener);
    EXPECT_EQ(authorizationOf(sent.back().request), "<none>");

    switch (testCase.fate) {
      case Fate::SentWithAuthorization: {
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].request.id, authorised.id);
        EXPECT_EQ(authorizationOf(sent[0].request), "Bearer access-1");
        // Wrapped: the started notification stays with the client.
        EXPECT_NE(sent[0].listener, authorisedListener);
        // Plays the sender reporting a start. The wrapper keeps that notification to itself, so
        // the caller's listener is still without any event.
        sent[0].listener->onStarted(sent[0].request);
        EXPECT_TRUE(authorisedListener->heard().empty());
        break;
      }
      case Fate::FailedAtOnce:
        EXPECT_EQ(sent.size(), 1u);
        EXPECT_EQ(authorisedListener->heard(), std::vector<std::string>{"error Other"});
        break;
      case Fate::Held:
        EXPECT_EQ(sent.size(), 1u);
        EXPECT_TRUE(authorisedListener->heard().empty());
        break;
    }
    EXPECT_EQ(h.client->scheduledRequestCount(), testCase.held);
    EXPECT_EQ(h.refreshCount.load(), testCase.refreshes);
    // Runs after the counts were compared, because ending a blocked refresh changes the client's
    // state.
    if (cleanUp) cleanUp();
  }
}

// With the state NotAvailable a refresh has nothing to work with, so the request is neither queued
// nor sent. The log entry names the resource to show which caller was too early.
TEST(AuthenticatedHttpClientTest, ARequestBeforeAnyLoginFailsNamingItsPath) {
  Harness h;
  HttpRequest request = requestWith(HttpRequest::AuthenticationMode::QueryParameter);
  h.client->sendRequest(request, std::make_shared<RecordingResponseListener>());

  EXPECT_TRUE(h.capture.contains("No request should be sent before any login action. Resource: users/me"));
  EXPECT_EQ(h.client->scheduledRequestCount(), 0u);
}

// Follows one request through its whole retry: sent with access-1, answered 401, held while the
// refresh runs, sent again with access-2 and answered 200. The caller's listener hears only the
// last answer.
TEST(AuthenticatedHttpClientTest, A401WithTheCurrentTokenIsRetriedOnceWithAFreshToken) {
  Harness h;
  h.authenticate();
  h.refresh = [](const std::string& refreshToken) {
    EXPECT_EQ(refreshToken, "refresh-1");
    return tokens("access-2", "refresh-2");
  };
  const auto listener = std::make_shared<RecordingResponseListener>();
  HttpRequest request = requestWith(HttpRequest::AuthenticationMode::Header);
  h.client->sendRequest(request, listener);
  const SentRequest first = h.senders.normal.sentAt(0);

  // The refresh runs on the thread that delivers the response.
  first.listener->onFinished(first.request, responseWith(first.request, HttpStatusCode::Unauthorized));

  // The 401 was taken by the wrapper because the request is to go out again; passing it on would
  // give the caller two results for one request.
  EXPECT_TRUE(listener->heard().empty());
  EXPECT_EQ(h.refreshCount.load(), 1);
  // Invalid was only a passing state: the failed token was invalidated and replaced within the one
  // onFinished call above, as the two logged state changes show.
  EXPECT_EQ(h.client->tokenState(), TokenState::Valid);
  EXPECT_EQ(h.authListener->heard(), std::vector<std::string>{"tokenRefreshed"});
  EXPECT_TRUE(
      h.capture.contains("It was the current authorization header that failed; invalidating access token."));
  EXPECT_TRUE(h.capture.contains("Changing access token state from 'Valid' to 'Invalid'."));
  EXPECT_TRUE(h.capture.contains("Changing access token state from 'Invalid' to 'Valid'."));
  // The refresh brought a token but did not send the request; it stays in the list until
  // sendScheduledRequests is called.
  ASSERT_EQ(h.client->scheduledRequestCount(), 1u);

  h.client->sendScheduledRequests();

  EXPECT_TRUE(h.capture.contains("Sending 1 scheduled requests."));
  ASSERT_EQ(h.senders.normal.sentCount(), 2u);
  const SentRequest second = h.senders.normal.sentAt(1);
  // The retry is the same request with the same identifier, and the retry limit is reported by
  // that identifier.
  EXPECT_EQ(second.request.id, request.id);
  EXPECT_EQ(authorizationOf(second.request), "Bearer access-2");
  second.listener->onFinished(second.request, responseWith(second.request, HttpStatusCode::Ok));
  EXPECT_EQ(listener->heard(), std::vector<std::string>{"finished 200"});
}

// Covers the retry limit apart from the refresh. Because the rejected header never matches the
// current token, the token stays Valid and each retry needs only a call of sendScheduledRequests.
TEST(AuthenticatedHttpClientTest, TheFourth401IsDeliveredAndAnOlderTokenIsNotInvalidated) {
  Harness h;
  h.authenticate();
  const auto listener = std::make_shared<RecordingResponseListener>();
  HttpRequest request = requestWith(HttpRequest::AuthenticationMode::Header);
  h.client->sendRequest(request, listener);

  const auto answer401WithAnOlderHeader = [&](std::size_t index) {
    SentRequest sent = h.senders.normal.sentAt(index);
    // Changes the recorded copy so that the 401 appears to concern an earlier token. With the
    // header as sent, the client would invalidate access-1 and start a refresh.
    sent.request.headers.set("Authorization", "Bearer access-0");
    sent.listener->onFinished(sent.request, responseWith(sent.request, HttpStatusCode::Unauthorized));
  };
  // The first send and three retries make four sends: the answers to sends 0, 1 and 2 each put the
  // request back into the list, and each time it is sent again.
  for (std::size_t attempt = 0; attempt < 3; ++attempt) {
    answer401WithAnOlderHeader(attempt);
    EXPECT_TRUE(listener->heard().empty());
    ASSERT_EQ(h.client->scheduledRequestCount(), 1u);
    h.client->sendScheduledRequests();
  }
  ASSERT_EQ(h.senders.normal.sentCount(), 4u);

  // The answer to the fourth send finds the three retries used up, so it goes through to the
  // listener and the request is not queued again.
  answer401WithAnOlderHeader(3);

  EXPECT_EQ(listener->heard(), std::vector<std::string>{"finished 401"});
  EXPECT_EQ(h.capture.count(fmt::format("Request {} exceeded authentication retry limit.", request.id)), 1u);
  EXPECT_EQ(h.client->tokenState(), TokenState::Valid);
  EXPECT_EQ(h.refreshCount.load(), 0);
  EXPECT_FALSE(h.capture.contains("invalidating access token"));

  // The count was forgotten with the delivery: the next 401 for the identifier goes out again.
  HttpRequest again = h.senders.normal.sentAt(3).request;
  // Sends with the identifier that has just reached its limit. Had its count been kept, the next
  // 401 would be delivered at once instead of putting the request back into the list.
  h.client->sendRequest(again, listener);
  answer401WithAnOlderHeader(4);
  EXPECT_EQ(h.client->scheduledRequestCount(), 1u);
}

// Calls the client from inside the token function and from inside an authentication listener. A
// lock held during either call would show as a deadlock, which the time limit turns into a
// failure.
TEST(AuthenticatedHttpClientTest, TheTokenFunctionAndTheListenersMayCallBackIntoTheClient) {
  Harness h;
  h.authenticate(TokenState::Invalid);
  const auto laterListener = std::make_shared<RecordingResponseListener>();
  h.refresh = [&](const std::string&) {
    // The request that caused the refresh remains in the list while the refresh runs, so that its
    // outcome can be applied to it.
    EXPECT_EQ(h.client->scheduledRequestCount(), 1u);
    EXPECT_EQ(h.client->tokenState(), TokenState::Invalid);
    EXPECT_EQ(h.client->listeners().size(), 1u);
    HttpRequest open = requestWith(HttpRequest::AuthenticationMode::None);
    // Goes straight to the sender even in the middle of a refresh, since it needs no token. It
    // accounts for the single send counted at the end.
    h.client->sendRequest(open, nullptr);
    // Waits behind the first; no second refresh.
    HttpRequest later = requestWith(HttpRequest::AuthenticationMode::Header);
    // The state is Invalid here too, but a refresh is already claimed, so this call only queues
    // the request and returns. Starting another refresh would enter this function again without
    // end.
    h.client->sendRequest(later, laterListener);
    return failed(AuthenticationTokens::Result::AccessDenied);
  };
  // Starts at a number the client cannot reach in this test, so the 0 expected later also proves
  // that the listener was called.
  std::size_t countSeenByListener = 99;
  h.authListener->afterEach = [&] { countSeenByListener = h.client->scheduledRequestCount(); };
  const auto firstListener = std::make_shared<RecordingResponseListener>();

  runWithinTenSeconds([&] {
    HttpRequest first = requestWith(HttpRequest::AuthenticationMode::Header);
    h.client->sendRequest(first, firstListener);
  });

  EXPECT_EQ(h.refreshCount.load(), 1);
  EXPECT_EQ(h.senders.normal.sentCount(), 1u);
  EXPECT_EQ(firstListener->heard(), std::vector<std::string>{"error Other"});
  EXPECT_EQ(laterListener->heard(), std::vector<std::string>{"error Other"});
  EXPECT_EQ(h.authListener->heard(), std::vector<std::string>{"refreshFailed"});
  // By the time the listener is told of the failure the waiting requests have been taken off the
  // list, so a listener that asks the client finds none.
  EXPECT_EQ(countSeenByListener, 0u);
  EXPECT_TRUE(h.capture.contains("Access is denied during refresh authentication."));
  EXPECT_TRUE(h.capture.contains("Failing 2 scheduled requests"));
  EXPECT_EQ(h.client->tokenState(), TokenState::Invalid);
}

// Goes through the ways a refresh can end without a token and checks the same three things for
// each: both waiting requests fail, the state stays Invalid, and a later request can start a new
// refresh.
TEST(AuthenticatedHttpClientTest, ARefreshThatBringsNoTokenFailsTheWaitingRequestsAndAllowsTheNextOne) {
  struct Case {
    const char* name;
    std::function<AuthenticationTokens()> outcome;
    // Empty for an unknown result and for exceptions: the requests still fail, but the
    // authentication listeners are told nothing. An invalid request counts as lost authentication,
    // while the other known failures are only a failed refresh.
    std::vector<std::string> heardByListeners;
    // Differs from case to case, so the log tells the causes apart even where the listeners hear
    // the same or nothing.
    std::string logged;
  };
  const Case cases[] = {
      {"invalid request", [] { return failed(AuthenticationTokens::Result::InvalidRequest); },
       {"authenticationLost"},
       "Authorization response is HTTP_INVALID_REQUEST; assuming our credentials are invalid."},
      {"failed", [] { return failed(AuthenticationTokens::Result::Failed); }, {"refreshFailed"},
       "Failed to refresh authentication."},
      {"access denied", [] { return failed(AuthenticationTokens::Result::AccessDenied); }, {"refreshFailed"},
       "Access is denied during refresh authentication."},
      {"unknown result", [] { return failed(static_cast<AuthenticationTokens::Result>(7)); }, {},
       "The token function gave the unknown result 7."},
      {"standard exception",
       []() -> AuthenticationTokens { throw std::runtime_error("token service unreachable"); }, {},
       "The token function failed while refreshing the access token. token service unreachable"},
      {"exception of another type", []() -> AuthenticationTokens { throw 42; }, {},
       "The token function failed while refreshing the access token with an exception of an unknown type."},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    Harness h;
    h.authenticate(TokenState::Invalid);
    const auto first = std::make_shared<RecordingResponseListener>();
    const auto second = std::make_shared<RecordingResponseListener>();
    // Captures by reference, which is possible because the refresh runs inside the sendRequest
    // call below, while this loop's variables exist.
    h.refresh = [&](const std::string&) {
      // Queued while the refresh runs: it waits for this one.
      HttpRequest request = requestWith(HttpRequest::AuthenticationMode::Header);
      h.client->sendRequest(request, second);
      return testCase.outcome();
    };
    HttpRequest request = requestWith(HttpRequest::AuthenticationMode::Header);

    // An exception from the token function must end in the client. The caller learns of the
    // failure through its listener and not through the call.
    runWithinTenSeconds([&] { EXPECT_NO_THROW(h.client->sendRequest(request, first)); });

    // Two requests were waiting but one refresh served both; its failure ends them together.
    EXPECT_EQ(h.refreshCount.load(), 1);
    EXPECT_EQ(first->heard(), std::vector<std::string>{"error Other"});
    EXPECT_EQ(second->heard(), std::vector<std::string>{"error Other"});
    EXPECT_EQ(h.client->scheduledRequestCount(), 0u);
    EXPECT_EQ(h.client->tokenState(), TokenState::Invalid);
    EXPECT_EQ(h.authListener->heard(), testCase.heardByListeners);
    EXPECT_TRUE(h.capture.contains(testCase.logged));
    EXPECT_TRUE(h.capture.contains("Failing 2 scheduled requests"));
    EXPECT_EQ(h.senders.normal.sentCount(), 0u);

    // The next request that has to wait refreshes again, and goes once that brings a token.
    h.refresh = [](const std::string&) { return tokens("access-2", "refresh-2"); };
    const auto third = std::make_shared<RecordingResponseListener>();
    HttpRequest next = requestWith(HttpRequest::AuthenticationMode::Header);
    h.client->sendRequest(next, third);
    // The count reaches 2 only if the client gave up its claim on the first refresh, also when
    // that one ended with an exception. A claim left behind would keep every later request
    // waiting.
    EXPECT_EQ(h.refreshCount.load(), 2);
    EXPECT_EQ(h.client->tokenState(), TokenState::Valid);
    h.client->sendScheduledRequests();
    ASSERT_EQ(h.senders.normal.sentCount(), 1u);
    EXPECT_EQ(authorizationOf(h.senders.normal.sentAt(0).request), "Bearer access-2");
  }
}

// Shows that a waiting request is not dropped silently when the client is destroyed. Both
// recorders live outside the inner block, so they can be read after the client has gone.
TEST(AuthenticatedHttpClientTest, RequestsStillWaitingWhenTheClientGoesAreBrokenOffOnce) {
  const auto waiting = std::make_shared<RecordingResponseListener>();
  const auto sentDuringTheTeardown = std::make_shared<RecordingResponseListener>();
  {
    Harness h;
    h.authenticate();
    // An expired token whose state is still Valid makes the request wait without starting a
    // refresh, so it is certain to be in the list when the client is destroyed.
    h.clock.advance(3601s);
    // Hearing of its end, the first listener's owner sends again: that one fails at once.
    class ResendingListener final : public ResponseListener {
     public:
      ResendingListener(Harness& harness, std::shared_ptr<RecordingResponseListener> recorded,
                        std::shared_ptr<RecordingResponseListener> next)
          : harness_(harness), recorded_(std::move(recorded)), next_(std::move(next)) {}
      void onStarted(const HttpRequest& request) override { recorded_->onStarted(request); }
      void onFinished(const HttpRequest& request, const HttpResponse& response) override {
        recorded_->onFinished(request, response);
      }
      void onError(const HttpRequest& request, ErrorType error,
                   const fundamentals::Optional<HttpResponse>& response) override {
        // The request never reached a sender, so there is no response to hand over with the error.
        EXPECT_FALSE(response.hasValue());
        recorded_->onError(request, error, response);
        HttpRequest again = requestWith(HttpRequest::AuthenticationMode::Header);
        harness_.client->sendRequest(again, next_);
      }

     private:
      Harness& harness_;
      const std::shared_ptr<RecordingResponseListener> recorded_;
      const std::shared_ptr<RecordingResponseListener> next_;
    };
    HttpRequest request = requestWith(HttpRequest::AuthenticationMode::Header);
    h.client->sendRequest(request, std::make_shared<ResendingListener>(h, waiting, sentDuringTheTeardown));
    EXPECT_EQ(h.client->scheduledRequestCount(), 1u);
    EXPECT_TRUE(waiting->heard().empty());
  }
  // Comparing the whole list also shows that the listener was told once and not a second time.
  EXPECT_EQ(waiting->heard(), std::vector<std::string>{"error BrokenDueToPauseOrAbort"});
  EXPECT_EQ(sentDuringTheTeardown->heard(), std::vector<std::string>{"error BrokenDueToPauseOrAbort"});
}

// What comes in while a refresh runs: the user logs out, or logs in anew.
struct Interruption {
  const char* name;
  // Called from inside the token function, which places it after the start of the refresh and
  // before its outcome.
  std::function<void(AuthenticatedHttpClient&)> act;
  // What the waiting request heard by the time the refresh has ended.
  std::vector<std::string> heardByTheRequest;
  TokenState state;
  std::string accessToken;
  // Only what the interruption itself causes. Nothing from the outdated refresh may be added,
  // whether it succeeded or failed.
  std::vector<std::string> heardByListeners;
};

// Combines two interruptions with six outcomes, so twelve clients are tried. The expectations
// depend on the interruption alone, which states the rule: an outdated refresh has no effect,
// whatever it brings.
TEST(AuthenticatedHttpClientTest, ARefreshThatBeganBeforeALogoutOrANewLoginIsDiscarded) {
  const Interruption interruptions[] = {
      {"logout", [](AuthenticatedHttpClient& client) { client.clearAuthentication(); }, {"error Other"},
       TokenState::NotAvailable, "", {"authenticationLost"}},
      {"new login",
       [](AuthenticatedHttpClient& client) { client.setAsAuthenticated(tokens("access-3", "refresh-3")); },
       {},
       TokenState::Valid, "access-3", {}},
  };
  const std::pair<const char*, std::function<AuthenticationTokens()>> outcomes[] = {
      {"success", [] { return tokens("access-2", "refresh-2"); }},
      {"failed", [] { return failed(AuthenticationTokens::Result::Failed); }},
      {"access denied", [] { return failed(AuthenticationTokens::Result::AccessDenied); }},
      {"invalid request", [] { return failed(AuthenticationTokens::Result::InvalidRequest); }},
      {"unknown result", [] { return failed(static_cast<AuthenticationTokens::Result>(7)); }},
      {"exception", []() -> AuthenticationTokens { throw std::runtime_error("token service unreachable"); }},
  };
  for (const Interruption& interruption : interruptions) {
    for (const auto& [outcomeName, outcome] : outcomes) {
      SCOPED_TRACE(fmt::format("{} during a refresh that ends with {}", interruption.name, outcomeName));
      Harness h;
      h.authenticate(TokenState::Invalid);
      h.refresh = [&](const std::string&) {
        // Logging in or out here makes the running refresh outdated before it returns, without
        // needing a second thread.
        interruption.act(*h.client);
        return outcome();
      };
      const auto listener = std::make_shared<RecordingResponseListener>();
      HttpRequest request = requestWith(HttpRequest::AuthenticationMode::Header);

      runWithinTenSeconds([&] { h.client->sendRequest(request, listener); });

      // No second refresh follows: after the new login the token is Valid, and after the logout no
      // request is waiting.
      EXPECT_EQ(h.refreshCount.load(), 1);
      // The logout fails the waiting request itself. After the new login the request has heard
      // nothing yet, because it still waits to be sent with access-3.
      EXPECT_EQ(listener->heard(), interruption.heardByTheRequest);
      EXPECT_EQ(h.client->tokenState(), interruption.state);
      // A successful but outdated refresh brought access-2; seeing it here would mean that it had
      // overwritten the login or undone the logout.
      EXPECT_EQ(h.client->accessToken(), interruption.accessToken);
      EXPECT_EQ(h.authListener->heard(), interruption.heardByListeners);
      EXPECT_TRUE(h.capture.contains(
          "Discarding the result of a refresh that began before the last login or logout."));

      // After a new login the request goes with its token.
      h.client->sendScheduledRequests();
      if (interruption.state == TokenState::Valid) {
        ASSERT_EQ(h.senders.normal.sentCount(), 1u);
        EXPECT_EQ(authorizationOf(h.senders.normal.sentAt(0).request), "Bearer access-3");
      } else {
        EXPECT_EQ(h.senders.normal.sentCount(), 0u);
      }
    }
  }
}

// Follows two sent requests that both get a 401, one before the logout and one after it. The first
// is queued again and then failed by the logout; the second cannot be retried and receives its
// answer.
TEST(AuthenticatedHttpClientTest, WithoutATokenA401EndsItsRequestAndALogoutFailsTheWaitingOnes) {
  Harness h;
  h.authenticate();
  const auto inFlight = std::make_shared<RecordingResponseListener>();
  const auto requeued = std::make_shared<RecordingResponseListener>();
  HttpRequest first = requestWith(HttpRequest::AuthenticationMode::Header);
  HttpRequest second = requestWith(HttpRequest::AuthenticationMode::Header);
  h.client->sendRequest(first, inFlight);
  h.client->sendRequest(second, requeued);
  // Copies of what was sent, with the wrapped listeners, so that the answers can be given later
  // and in any order.
  const SentRequest sentFirst = h.senders.normal.sentAt(0);
  const SentRequest sentSecond = h.senders.normal.sentAt(1);

  // A 401 for a token replaced meanwhile only re-queues its request, for the scheduler to send again.
  h.client->setAsAuthenticated(tokens("access-2", "refresh-2"));
  sentSecond.listener->onFinished(sentSecond.request,
                                  responseWith(sentSecond.request, HttpStatusCode::Unauthorized));
  EXPECT_TRUE(requeued->heard().empty());
  ASSERT_EQ(h.client->scheduledRequestCount(), 1u);

  h.client->clearAuthentication();

  EXPECT_EQ(requeued->heard(), std::vector<std::string>{"error Other"});
  EXPECT_EQ(h.client->scheduledRequestCount(), 0u);
  // With no token left there is nothing to retry with: the listener hears the 401.
  sentFirst.listener->onFinished(sentFirst.request,
                                 responseWith(sentFirst.request, HttpStatusCode::Unauthorized));
  EXPECT_EQ(inFlight->heard(), std::vector<std::string>{"finished 401"});
  EXPECT_EQ(h.client->scheduledRequestCount(), 0u);
  EXPECT_EQ(h.senders.normal.sentCount(), 2u);
  // Neither 401 led to a refresh: one concerned a token that had already been replaced, and the
  // other came when there was no token to renew.
  EXPECT_EQ(h.refreshCount.load(), 0);
}

// Two requests wait behind an expired token, and the call that finds the expiry runs one refresh
// for both of them.
TEST(AuthenticatedHttpClientTest, AnExpiryFoundWhileRequestsWaitStartsExactlyOneRefresh) {
  Harness h;
  h.authenticate();
  h.refresh = [](const std::string& refreshToken) {
    EXPECT_EQ(refreshToken, "refresh-1");
    return tokens("access-2", "refresh-2");
  };
  h.clock.advance(3601s);
  // Valid but expired: they wait and start no refresh of their own.
  HttpRequest first = requestWith(HttpRequest::AuthenticationMode::Header);
  HttpRequest second = requestWith(HttpRequest::AuthenticationMode::QueryParameter);
  h.client->sendRequest(first, nullptr);
  h.client->sendRequest(second, nullptr);
  EXPECT_EQ(h.refreshCount.load(), 0);

  EXPECT_TRUE(h.client->expireAccessTokenIfDue());

  EXPECT_EQ(h.refreshCount.load(), 1);
  // The order is part of the check: the listeners hear of the expiry before the refresh starts,
  // and of the new token after it.
  EXPECT_EQ(h.authListener->heard(), (std::vector<std::string>{"tokenExpired", "tokenRefreshed"}));
  EXPECT_TRUE(h.capture.contains("Assuming that current access token has expired: now="));
  EXPECT_TRUE(h.capture.contains("Changing access token state from 'Valid' to 'Invalid'."));
  EXPECT_EQ(h.client->tokenState(), TokenState::Valid);
  // The new token is not expired: nothing more happens.
  EXPECT_FALSE(h.client->expireAccessTokenIfDue());
  EXPECT_EQ(h.refreshCount.load(), 1);
  h.client->sendScheduledRequests();
  ASSERT_EQ(h.senders.normal.sentCount(), 2u);
  EXPECT_EQ(authorizationOf(h.senders.normal.sentAt(0).request), "Bearer access-2");
  // The token is added at the time of sending, so a request that was queued under access-1 carries
  // access-2.
  EXPECT_EQ(queryValues(h.senders.normal.sentAt(1).request, "token"), std::vector<std::string>{"access-2"});
}

// The counterpart with an empty list: the token becomes Invalid and the listeners are told, but
// the refresh is left to the next request that needs a token.
TEST(AuthenticatedHttpClientTest, AnExpiryWithoutWaitingRequestsOnlyInvalidatesTheToken) {
  Harness h;
  h.authenticate();
  EXPECT_FALSE(h.client->expireAccessTokenIfDue());
  h.clock.advance(3601s);

  EXPECT_TRUE(h.client->expireAccessTokenIfDue());

  EXPECT_EQ(h.client->tokenState(), TokenState::Invalid);
  EXPECT_EQ(h.refreshCount.load(), 0);
  EXPECT_EQ(h.authListener->heard(), std::vector<std::string>{"tokenExpired"});
  // An Invalid token does not expire again.
  EXPECT_FALSE(h.client->expireAccessTokenIfDue());
  EXPECT_EQ(h.authListener->heard(), std::vector<std::string>{"tokenExpired"});
}

// Sends three waiting requests while the sender refuses the second. The first and third must come
// through, so the exception may not leave the loop over the list.
TEST(AuthenticatedHttpClientTest, ASenderThatThrowsFailsOnlyThatScheduledRequest) {
  Harness h;
  h.authenticate();
  h.clock.advance(3601s);
  std::vector<std::shared_ptr<RecordingResponseListener>> listeners;
  for (int index = 0; index < 3; ++index) {
    listeners.push_back(std::make_shared<RecordingResponseListener>());
    HttpRequest request = requestWith(HttpRequest::AuthenticationMode::Header);
    h.client->sendRequest(request, listeners.back());
  }
  // The reactions are used up in the order they were added, one for each send, so the exception
  // meets the second request.
  h.senders.normal.addReaction(finishWithNoContent);
  h.senders.normal.addReaction(
      [](const HttpRequest&, const std::shared_ptr<ResponseListener>&) { throw std::runtime_error("full"); });
  h.senders.normal.addReaction(finishWithNoContent);
  // The new expiry is counted from the clock as it stands now, so the token is usable again
  // although the clock was moved past the first one's end.
  h.authenticate();

  EXPECT_NO_THROW(h.client->sendScheduledRequests());

  EXPECT_EQ(h.senders.normal.sentCount(), 3u);
  EXPECT_EQ(h.client->scheduledRequestCount(), 0u);
  EXPECT_EQ(listeners[0]->heard(), std::vector<std::string>{"finished 204"});
  EXPECT_EQ(listeners[1]->heard(), std::vector<std::string>{"error Other"});
  EXPECT_EQ(listeners[2]->heard(), std::vector<std::string>{"finished 204"});
  EXPECT_TRUE(h.capture.contains("Failed to send the scheduled request 'https://api.example/users/me'. full"));
}

TEST(AuthenticatedHttpClientTest, KeepsItsOwnCopiesOfTheClientIdentifierAndSecret) {
  // Kept on the heap so that the test can first overwrite and then release the texts while the
  // client goes on living.
  auto clientId = std::make_unique<std::string>(kClientId);
  auto clientSecret = std::make_unique<std::string>(kClientSecret);
  http::testing::ManualSteadyClock clock;
  RecordingSenders senders;
  std::string seenId;
  std::string seenSecret;
  AuthenticatedHttpClient client(
      *clientId, *clientSecret, clock, senders, nullptr,
      [&](RequestSender&, const std::string&, const std::string_view& id, const std::string_view& secret,
          const fundamentals::Optional<std::string>&) {
        seenId = id;
        seenSecret = secret;
        return failed(AuthenticationTokens::Result::Failed);
      });
  // The caller's texts change and go, as a settings object's may.
  clientId->assign(clientId->size(), 'x');
  clientSecret->assign(clientSecret->size(), 'y');
  clientId.reset();
  clientSecret.reset();
  client.setAsAuthenticated(tokens("access-1", "refresh-1"));
  client.setAccessTokenState(TokenState::Invalid);

  HttpRequest request = requestWith(HttpRequest::AuthenticationMode::Header);
  // Forces a refresh, because the token function is where the client hands out the identifier and
  // secret and so where the test can see them.
  client.sendRequest(request, nullptr);

  EXPECT_EQ(seenId, kClientId);
  EXPECT_EQ(seenSecret, kClientSecret);
}

// Drives the client through a refresh, a send with the header, a send with the query parameter and
// a re-queued request, the places where a token reaches a log entry. It then searches the log for
// each token and credential in full.
TEST(AuthenticatedHttpClientTest, TokensAppearInLogsOnlyMasked) {
  // Declared before the harness so that it is released after the client, which also writes to the
  // log while it is destroyed.
  const lum::testing::RegisteredChannels channels({"HttpTraffic", "Security"});
  Harness h;
  h.authenticate(TokenState::Invalid);
  h.refresh = [](const std::string&) {
    return tokens("access-token-two-0123456789", "refresh-token-two-0123456789");
  };

  HttpRequest header = requestWith(HttpRequest::AuthenticationMode::Header);
  h.client->sendRequest(header, nullptr);
  h.client->sendScheduledRequests();
  HttpRequest parameter = requestWith(HttpRequest::AuthenticationMode::QueryParameter);
  h.client->sendRequest(parameter, nullptr);
  // Answered 401, the request with its token parameter is logged while it waits again.
  const SentRequest sent = h.senders.normal.sentAt(1);
  sent.listener->onFinished(sent.request, responseWith(sent.request, HttpStatusCode::Unauthorized));

  using fundamentals::maskForLog;
  // The expected text is made with the same masking function, so the test asks that the masked
  // form is logged without fixing what that form looks like.
  EXPECT_TRUE(h.capture.contains("Performing a refresh request: refresh token=" + maskForLog("refresh-1")));
  EXPECT_TRUE(h.capture.contains(
      "Finished authentication: access token=" + maskForLog("access-token-two-0123456789") +
      ", refresh token=" + maskForLog("refresh-token-two-0123456789")));
  EXPECT_TRUE(h.capture.contains("Sending request with authorization header: " +
                                 maskForLog("Bearer access-token-two-0123456789")));
  EXPECT_TRUE(h.capture.contains("Sending request with authorization param: " +
                                 maskForLog("access-token-two-0123456789")));
  EXPECT_TRUE(
      h.capture.contains("Scheduling a request for sending later. URL: 'https://api.example/users/me?token=" +
                         maskForLog("access-token-two-0123456789") + "'"));
  for (const std::string& secret : std::vector<std::string>{
           "access-1", "refresh-1", "access-token-two-0123456789", "refresh-token-two-0123456789",
           std::string(kClientSecret), std::string(kClientId)}) {
    SCOPED_TRACE(secret);
    // The masked entries above prove that these events were logged at all; without them this
    // search could pass on an empty log.
    EXPECT_FALSE(h.capture.contains(secret));
  }
}

TEST(AuthenticatedHttpClientTest, ATokenParameterIsAddedEncodedAndReplacesTheStaleOne) {
  Harness h;
  h.authenticate();
  HttpRequest request = requestWith(HttpRequest::AuthenticationMode::QueryParameter);
  // A parameter of the caller's own, there to show that replacing the token leaves the others as
  // they are.
  request.query.add("page", "2");
  h.client->sendRequest(request, nullptr);
  const SentRequest first = h.senders.normal.sentAt(0);
  EXPECT_EQ(queryValues(first.request, "token"), std::vector<std::string>{"access-1"});
  EXPECT_EQ(queryValues(first.request, "page"), std::vector<std::string>{"2"});

  // A token that could add parameters of its own if it were taken as it is.
  h.client->setAsAuthenticated(tokens("a&b=c d", "refresh-2"));
  // The 401 belongs to access-1, which was replaced just before, so the request is only queued
  // again and no refresh takes place.
  first.listener->onFinished(first.request, responseWith(first.request, HttpStatusCode::Unauthorized));
  h.client->sendScheduledRequests();

  const SentRequest second = h.senders.normal.sentAt(1);
  // Only the current token goes; the one of the earlier attempt is gone.
  EXPECT_EQ(queryValues(second.request, "token"), std::vector<std::string>{"a%26b%3Dc%20d"});
  EXPECT_EQ(fmt::format("{:u}", second.request), "https://api.example/users/me?page=2&token=a%26b%3Dc%20d");
}

// Tries three forms of sending with two authentication modes, once sent directly and once after
// waiting. Each time the sender has to be called in the same form, with the same delay or time, as
// the client was.
TEST(AuthenticatedHttpClientTest, EachFormOfSendingKeepsItsDelayOrTimeAndItsKind) {
  // Only compared, not waited for: the recording senders keep the value they are given.
  const auto time = std::chrono::steady_clock::time_point(5h);
  struct Case {
    const char* name;
    std::function<void(AuthenticatedHttpClient&, HttpRequest&)> send;
    SentRequest::Kind kind;
  };
  const Case cases[] = {
      {"send", [](AuthenticatedHttpClient& c, HttpRequest& r) { c.sendRequest(r, nullptr); },
       SentRequest::Kind::Send},
      {"after", [](AuthenticatedHttpClient& c, HttpRequest& r) { c.sendRequestAfter(250ms, r, nullptr); },
       SentRequest::Kind::SendAfter},
      {"at", [time](AuthenticatedHttpClient& c, HttpRequest& r) { c.sendRequestAt(time, r, nullptr); },
       SentRequest::Kind::SendAt},
  };
  const auto check = [&](const SentRequest& sent, const Case& testCase) {
    EXPECT_EQ(sent.kind, testCase.kind);
    // Inside a lambda a failed ASSERT leaves only the lambda, so the test goes on after it. It
    // still prevents value() from being called on an empty optional below.
    ASSERT_EQ(sent.delay.hasValue(), testCase.kind == SentRequest::Kind::SendAfter);
    ASSERT_EQ(sent.time.hasValue(), testCase.kind == SentRequest::Kind::SendAt);
    if (sent.delay) {
      EXPECT_EQ(sent.delay.value(), 250ms);
    }
    if (sent.time) {
      EXPECT_EQ(sent.time.value(), time);
    }
  };
  for (const Case& testCase : cases) {
    for (const auto mode : {HttpRequest::AuthenticationMode::None, HttpRequest::AuthenticationMode::Header}) {
      SCOPED_TRACE(fmt::format("{}, mode {}", testCase.name, static_cast<int>(mode)));
      Harness h;
      h.authenticate();
      // The download type has to select the download sender, also for a request without
      // authorisation; the normal sender must stay unused.
      HttpRequest download = requestWith(mode, RequestType::GameDownload);
      testCase.send(*h.client, download);
      ASSERT_EQ(h.senders.download.sentCount(), 1u);
      EXPECT_EQ(h.senders.normal.sentCount(), 0u);
      check(h.senders.download.sentAt(0), testCase);

      // Held while the token has expired, and sent the same way once there is a new one.
      h.clock.advance(3601s);
      HttpRequest normal = requestWith(HttpRequest::AuthenticationMode::Header);
      testCase.send(*h.client, normal);
      EXPECT_EQ(h.senders.normal.sentCount(), 0u);
      h.authenticate();
      h.client->sendScheduledRequests();
      ASSERT_EQ(h.senders.normal.sentCount(), 1u);
      // The delay is still the full 250 ms although the clock moved on by 3601 seconds while the
      // request was held: waiting for a token is not subtracted from it.
      check(h.senders.normal.sentAt(0), testCase);
    }
  }
}

// Fixes the boundary with a lifetime of one second: after exactly 1 s the token still counts as
// usable, and one nanosecond later it is expired.
TEST(AuthenticatedHttpClientTest, TheExpiryTestIsStrictlyLater) {
  Harness h;
  // Without a token the state is NotAvailable, and only a Valid token can be expired.
  EXPECT_FALSE(h.client->isAccessTokenExpired());
  h.client->setAsAuthenticated(tokens("access-1", "refresh-1", 1));
  h.clock.advance(1s);
  EXPECT_FALSE(h.client->isAccessTokenExpired());
  h.clock.advance(1ns);
  EXPECT_TRUE(h.client->isAccessTokenExpired());
  h.client->setAccessTokenState(TokenState::Invalid);
  // The clock is still past the expiry, but an Invalid token is not reported as expired, which
  // keeps one token from being expired twice.
  EXPECT_FALSE(h.client->isAccessTokenExpired());
}

// Checks that nothing of the user remains after a logout: both tokens, the user identifier and the
// extra text return to their empty values, and the listeners are told once.
TEST(AuthenticatedHttpClientTest, ClearingForgetsTheTokensAndReportsLostAuthentication) {
  Harness h;
  h.authenticate();
  EXPECT_EQ(h.client->userId(), 42u);

  h.client->clearAuthentication();

  EXPECT_EQ(h.client->tokenState(), TokenState::NotAvailable);
  EXPECT_EQ(h.client->accessToken(), "");
  EXPECT_EQ(h.client->refreshToken(), "");
  EXPECT_EQ(h.client->userId(), 0u);
  EXPECT_FALSE(h.client->extra().hasValue());
  EXPECT_EQ(h.authListener->heard(), std::vector<std::string>{"authenticationLost"});
  EXPECT_TRUE(h.capture.contains("Clearing authentication."));
  EXPECT_TRUE(h.capture.contains("Changing access token state from 'Valid' to 'NotAvailable'."));
}

// Stands in for the problem-report sender.
class FakeRegistry final : public HeaderValueRegistry {
 public:
  // Refuses a second provider for a name instead of replacing the first, because emplace leaves an
  // existing entry untouched and reports it through the second member of its result.
  void registerValueProvider(const std::string& name, HeaderValueProvider provider) override {
    if (!providers.emplace(name, std::move(provider)).second) {
      throw error_handling::TracedError("The key '" + name + "' already has a registered value provider.");
    }
  }
  void unregisterValueProvider(const std::string& name) override {
    // erase returns the number of entries removed, so 0 means that the name was not registered;
    // this is how an earlier withdrawal by somebody else becomes an exception.
    if (providers.erase(name) == 0) {
      throw error_handling::TracedError("The key '" + name + "' is not registered to a value provider.");
    }
  }
  std::map<std::string, HeaderValueProvider> providers;
};

// Makes a registry findable for as long as the object lives. It has to be created before the
// client, which uses the registry when it is built, and has to outlive it, because the client
// withdraws its value when it is destroyed.
class InstalledRegistry {
 public:
  explicit InstalledRegistry(std::shared_ptr<FakeRegistry> registry) {
    // The lookup holds the registry by a shared pointer of its own, so it stays valid
    // independently of the test's variable.
    setHeaderValueRegistryLookup([registry] { return registry; });
  }
  // The lookup is global, so it is emptied again; otherwise the clients of later tests would
  // register with this registry.
  ~InstalledRegistry() { setHeaderValueRegistryLookup({}); }
  // A copy would empty the lookup when it was destroyed, while the original still counted on it.
  InstalledRegistry(const InstalledRegistry&) = delete;
  InstalledRegistry& operator=(const InstalledRegistry&) = delete;
};

TEST(AuthenticatedHttpClientTest, LendsItsAuthorizationValueWhileItHasAUsableToken) {
  const auto registry = std::make_shared<FakeRegistry>();
  const InstalledRegistry installed(registry);
  HeaderValueProvider provider;
  {
    Harness h;
    ASSERT_EQ(registry->providers.count("Authorization"), 1u);
    // Taken as a copy, as a registry user might hold one, so that it can be called after the
    // client has withdrawn the registered one.
    provider = registry->providers.at("Authorization");
    EXPECT_FALSE(provider().hasValue());
    h.authenticate();
    EXPECT_EQ(provider(), fundamentals::Optional<std::string>(std::string("Bearer access-1")));
    h.clock.advance(3601s);
    // An expired token is not lent even though its state is still Valid: the provider checks the
    // clock as well as the state.
    EXPECT_FALSE(provider().hasValue());
    h.client->setAsAuthenticated(tokens("access-2", "refresh-2"));
    EXPECT_TRUE(provider().hasValue());
    // Destroyed before the harness ends, so that the log entries written by the destructor can
    // still be read from the capture.
    h.client.reset();
    EXPECT_TRUE(h.capture.contains("Unregistering authorisation key provider."));
    EXPECT_TRUE(h.capture.contains("Authenticated HTTP client destruction complete."));
  }
  EXPECT_TRUE(registry->providers.empty());
  // A copy that outlives the client gives nothing.
  EXPECT_FALSE(provider().hasValue());
}

TEST(AuthenticatedHttpClientTest, ARegistryThatAlreadyHasAnAuthorizationProviderRefusesTheClient) {
  const auto registry = std::make_shared<FakeRegistry>();
  registry->providers.emplace("Authorization", [] { return fundamentals::Optional<std::string>(); });
  const InstalledRegistry installed(registry);

  try {
    // The exception leaves the client's constructor and with it the harness's, so the line after
    // this one is reached only if the registration was wrongly accepted.
    Harness h;
    ADD_FAILURE() << "no error";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "The key 'Authorization' already has a registered value provider.");
  }
}

// The registry throws when the client withdraws a value that is already gone. The client has to
// catch this and log it, because an exception leaving a destructor would end the process.
TEST(AuthenticatedHttpClientTest, AProviderWithdrawnByOthersIsNoReasonToFail) {
  const auto registry = std::make_shared<FakeRegistry>();
  const InstalledRegistry installed(registry);
  Harness h;
  registry->providers.clear();

  h.client.reset();

  EXPECT_TRUE(h.capture.contains("Failed to unregister the authorisation key provider."));
}

}  // namespace
}  // namespace lum::http::internals
