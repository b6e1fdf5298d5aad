#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/pause_signal.h"
#include "foundation/fundamentals/simple_clock.h"
#include "http/clients/access_token_store.h"
#include "http/clients/authentication_listener.h"
#include "http/clients/token_request_function.h"
#include "http/values/authentication_tokens.h"
#include "http/values/bytes_per_second.h"
#include "http/values/http_enums.h"
#include "http/values/http_request.h"
#include "http/values/http_response.h"
#include "http/values/response_listener.h"

namespace lum::http::internals {

class SenderQueueSelector;
class ThreadedHttpClient;

// Adds the user's authorisation to the requests that ask for it and sends every request through the
// sender of its processor pair. While no usable access token exists such requests wait here; while the
// token is Invalid and requests wait, one refresh runs, on the thread that made it needed (the one that
// queued the first waiting request, or the one that found the token expired). A refresh that does not
// bring a token fails every waiting request; one that began before a logout or a new login is discarded,
// whatever it brings. Requests answered with 401 are retried up to three times while there is a token.
//
// Tokens appear in logs only masked. No lock of the client is held while a listener, the token function
// or a sender is called, so each of them may call back into the client.
class AuthenticatedHttpClient : public QObject {
  Q_OBJECT

 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Builds the threaded client with its processor pairs and lends the "Authorization" value to the
  // header-value registry when one exists; a registry that already has that name makes it throw.
  // The identifier and secret are copied; `clock` must outlive the client.
  AuthenticatedHttpClient(std::string_view clientId, std::string_view clientSecret,
                          const fundamentals::SteadyClock& clock,
                          fundamentals::Optional<std::string> userAgent, std::uint64_t downloadProcessorCount,
                          fundamentals::Optional<BytesPerSecond> downloadBandwidthLimit,
                          const fundamentals::PauseSignal& pauseSignal,
                          fundamentals::Optional<std::string> eTagDbSuffix,
                          std::uint64_t normalProcessorCount,
                          std::shared_ptr<AuthenticationListener> firstListener,
                          TokenRequestFunction tokenFunction);
  // The same, sending through `senders` (not owned) instead of processor pairs of its own;
  // threadedClient() is then null.
  AuthenticatedHttpClient(std::string_view clientId, std::string_view clientSecret,
                          const fundamentals::SteadyClock& clock, SenderQueueSelector& senders,
                          std::shared_ptr<AuthenticationListener> firstListener,
                          TokenRequestFunction tokenFunction);
  // Withdraws the "Authorization" value and, once its own processor pairs are stopped, fails every
  // request still waiting for a token with BrokenDueToPauseOrAbort; one sent or queued from then on
  // fails at once.
  ~AuthenticatedHttpClient() override;

  AuthenticatedHttpClient(const AuthenticatedHttpClient&) = delete;
  AuthenticatedHttpClient& operator=(const AuthenticatedHttpClient&) = delete;

  // Failures reach the listener, also those of a refresh that this call starts.
  void sendRequest(HttpRequest& request, std::shared_ptr<ResponseListener> listener);
  void sendRequestAfter(const std::chrono::milliseconds& delay, HttpRequest& request,
                        std::shared_ptr<ResponseListener> listener);
  void sendRequestAt(const TimePoint& time, HttpRequest& request, std::shared_ptr<ResponseListener> listener);

  // Takes over the tokens and makes the state Valid; notifies nobody.
  void setAsAuthenticated(const AuthenticationTokens& tokens);
  // Forgets the tokens, makes the state NotAvailable, fails every waiting request and tells every listener
  // that authentication is lost. A refresh under way is then discarded, as it is after a new
  // setAsAuthenticated.
  void clearAuthentication();
  // True when the state is Valid and the clock has passed the expiry.
  bool isAccessTokenExpired() const;
  void setAccessTokenState(TokenState state);
  // When the state is Valid and the token has expired: makes it Invalid (tested and changed in one step),
  // tells every listener, and starts the refresh when requests wait. True when the token had expired.
  bool expireAccessTokenIfDue();
  // Sends every waiting request with the current authorisation, oldest first. A sender that throws fails
  // only that request.
  void sendScheduledRequests();
  std::size_t scheduledRequestCount() const;

  // Copies: the tokens change on other threads.
  TokenState tokenState() const;
  std::string accessToken() const;
  std::string refreshToken() const;
  TimePoint expiry() const;
  std::uint64_t userId() const;
  void setUserId(std::uint64_t userId);
  fundamentals::Optional<std::string> extra() const;

  // Listeners are told in the order they were added.
  std::vector<std::shared_ptr<AuthenticationListener>> listeners() const;
  void addListener(std::shared_ptr<AuthenticationListener> listener);
  // Removes every entry that holds `listener`.
  void removeListener(const std::shared_ptr<AuthenticationListener>& listener);

  // Null when the client sends through senders it was given.
  ThreadedHttpClient* threadedClient() const { return threadedClient_.get(); }

 signals:
  void speedUpdated(lum::http::BytesPerSecond speed);
  void receivedNotAcceptableResponse();

 private:
  struct ScheduledRequest {
    HttpRequest request;
    std::shared_ptr<ResponseListener> listener;
    // At most one of the two is set.
    fundamentals::Optional<std::chrono::milliseconds> delay;
    fundamentals::Optional<TimePoint> time;
  };

  AuthenticatedHttpClient(std::string_view clientId, std::string_view clientSecret,
                          const fundamentals::SteadyClock& clock,
                          std::unique_ptr<ThreadedHttpClient> threadedClient, SenderQueueSelector* senders,
                          std::shared_ptr<AuthenticationListener> firstListener,
                          TokenRequestFunction tokenFunction);

  RequestSender& senderFor(const HttpRequest& request) const;
  void dispatch(HttpRequest& request, std::shared_ptr<ResponseListener> listener,
                fundamentals::Optional<std::chrono::milliseconds> delay,
                fundamentals::Optional<TimePoint> time);
  // Queues the request until a token is usable. False, and nothing queued, while there is no token at
  // all: the caller ends the request. After the teardown the request fails at once.
  bool scheduleRequest(const HttpRequest& request, const std::shared_ptr<ResponseListener>& listener,
                       fundamentals::Optional<std::chrono::milliseconds> delay,
                       fundamentals::Optional<TimePoint> time);
  // Under `mutex_`: true when a refresh is needed and none runs; the caller is then to run it.
  bool claimRefreshLocked();
  // Runs the claimed refresh, and another while one is still needed when it ends.
  void runRefreshes();
  void performRefreshRequest();
  // True, logged, when a login or logout came after the refresh of `generation` began.
  bool isOutdated(std::uint64_t generation) const;
  void logRefreshDiscarded() const;
  void onAuthenticationSucceeded(const AuthenticationTokens& tokens, std::uint64_t generation);
  void onAuthenticationFailed(const AuthenticationTokens& tokens);
  void failScheduledRequests(ResponseListener::ErrorType error = ResponseListener::ErrorType::Other);
  // For the teardown: nothing is queued any more, and what is queued fails.
  void failScheduledRequestsForGood();
  bool isClosed() const;
  // The oldest held request, taken out of the list; nothing when the list is empty.
  fundamentals::Optional<ScheduledRequest> takeScheduledRequest();
  void addAuthorization(HttpRequest& request) const;
  void sendRequestWithAuthentication(HttpRequest& request, std::shared_ptr<ResponseListener> listener);
  void sendRequestWithAuthenticationAfter(const std::chrono::milliseconds& delay, HttpRequest& request,
                                          std::shared_ptr<ResponseListener> listener);
  void sendRequestWithAuthenticationAt(const TimePoint& time, HttpRequest& request,
                                       std::shared_ptr<ResponseListener> listener);
  void sendScheduledRequest(ScheduledRequest& scheduled);
  std::shared_ptr<ResponseListener> sniffing(std::shared_ptr<ResponseListener> listener);
  // False when the response is kept from the listener because the request goes out again.
  bool onResponseSniffed(const HttpRequest& request, const HttpResponse& response,
                         const std::shared_ptr<ResponseListener>& listener);
  void logStateChange(TokenState from, TokenState to) const;
  template <typename Notification>
  void notifyListeners(const Notification& notification) const;

  const std::string clientId_;
  const std::string clientSecret_;
  SenderQueueSelector& senders_;
  mutable std::mutex listenersMutex_;
  std::vector<std::shared_ptr<AuthenticationListener>> listeners_;
  mutable std::mutex mutex_;  // guards scheduledRequests_, refreshing_ and closed_
  std::deque<ScheduledRequest> scheduledRequests_;
  bool refreshing_ = false;
  bool closed_ = false;
  std::mutex retryCountsMutex_;
  std::map<std::uint64_t, std::uint32_t> retryCounts_;
  // Shared with the "Authorization" value provider, which may outlive the client.
  const std::shared_ptr<AccessTokenStore> tokens_;
  const TokenRequestFunction tokenFunction_;
  // Declared last so that it goes first: its response threads call back into this client until it is gone.
  std::unique_ptr<ThreadedHttpClient> threadedClient_;
};

}  // namespace lum::http::internals
