/*
 * Sends requests with the user's access token and holds them back while it needs replacing. A
 * request that needs authentication goes to its sender with the token added, or into a queue while
 * the token is Invalid or expired. Whoever claims the refresh runs the token function on its own
 * thread. Success stores the tokens and tells the listeners, and sendScheduledRequests empties the
 * queue; failure fails what waits there. A 401 puts its request back into the same queue. The
 * queue and its flags share one mutex, and listeners are called without it.
 */
#include "http/clients/authenticated_http_client.h"

#include <QUrl>
#include <exception>
#include <functional>
#include <utility>

#include "foundation/logging/log.h"
#include "foundation/strings/mask_for_log.h"
#include "http/clients/header_value_registry.h"
#include "http/clients/threaded_http_client.h"
#include "http/transport/sender_queue_selector.h"
#include "http/values/http_status_code.h"

namespace lum::http::internals {
namespace {

using service_library::logChannelInformation;
using service_library::logCritical;
using service_library::logDebug;
using service_library::logError;
using service_library::logInformation;
using service_library::logTrace;
using service_library::logWarning;

constexpr std::string_view kAuthorizationHeader = "Authorization";
constexpr std::string_view kTokenParameter = "token";
// A request answered 401 goes out again this many times before its listener hears the answer.
constexpr std::uint32_t kAuthenticationRetryLimit = 3;

// Lets the client see every finished response of an authorised request before its listener does, so that
// a 401 can be retried without the listener knowing. The started notification is not passed on.
class OnResponseSniffer final : public ResponseListener {
 public:
  using Sniffer =
      std::function<bool(const HttpRequest&, const HttpResponse&, const std::shared_ptr<ResponseListener>&)>;

  OnResponseSniffer(Sniffer sniffer, std::shared_ptr<ResponseListener> listener)
      : sniffer_(std::move(sniffer)), listener_(std::move(listener)) {}

  void onStarted(const HttpRequest&) override {}

  // False from the sniffer means that it has dealt with the request itself, usually by queueing it
  // for another try, so the listener must not hear this answer.
  void onFinished(const HttpRequest& request, const HttpResponse& response) override {
    if (sniffer_(request, response, listener_) && listener_) listener_->onFinished(request, response);
  }

  void onError(const HttpRequest& request, ErrorType error,
               const fundamentals::Optional<HttpResponse>& response) override {
    // Errors pass straight through: only a finished response can lead to a retry.
    if (listener_) listener_->onError(request, error, response);
  }

 private:
  const Sniffer sniffer_;
  const std::shared_ptr<ResponseListener> listener_;
};

using ErrorType = ResponseListener::ErrorType;

// An empty listener is allowed. Call this with no lock held, since the listener may call straight
// back into the client.
void failRequest(const HttpRequest& request, const std::shared_ptr<ResponseListener>& listener,
                 ErrorType error = ErrorType::Other) {
  if (listener) listener->onError(request, error, {});
}

}  // namespace

// Builds its own threaded client, which this object then owns and shuts down in its destructor.
AuthenticatedHttpClient::AuthenticatedHttpClient(
    std::string_view clientId, std::string_view clientSecret, const fundamentals::SteadyClock& clock,
    fundamentals::Optional<std::string> userAgent, std::uint64_t downloadProcessorCount,
    fundamentals::Optional<BytesPerSecond> downloadBandwidthLimit,
    const fundamentals::PauseSignal& pauseSignal, fundamentals::Optional<std::string> eTagDbSuffix,
    std::uint64_t normalProcessorCount, std::shared_ptr<AuthenticationListener> firstListener,
    TokenRequestFunction tokenFunction)
    : AuthenticatedHttpClient(
          clientId, clientSecret, clock,
          std::make_unique<ThreadedHttpClient>(clock, std::move(userAgent), downloadProcessorCount,
                                               std::move(downloadBandwidthLimit), pauseSignal,
                                               std::move(eTagDbSuffix), normalProcessorCount),
          nullptr, std::move(firstListener), std::move(tokenFunction)) {}

// Borrows the senders, which must outlive this client. No signals are connected in this case.
AuthenticatedHttpClient::AuthenticatedHttpClient(std::string_view clientId, std::string_view clientSecret,
                                                 const fundamentals::SteadyClock& clock,
                                                 SenderQueueSelector& senders,
                                                 std::shared_ptr<AuthenticationListener> firstListener,
                                                 TokenRequestFunction tokenFunction)
    : AuthenticatedHttpClient(clientId, clientSecret, clock, nullptr, &senders, std::move(firstListener),
                              std::move(tokenFunction)) {}

// Both constructors above end here with exactly one of threadedClient and senders set; the other
// is null. The reference to the senders has to be taken from the parameter before the move that
// empties it, and it is the order of the members in the class that decides this, not the order of
// the list.
AuthenticatedHttpClient::AuthenticatedHttpClient(std::string_view clientId, std::string_view clientSecret,
                                                 const fundamentals::SteadyClock& clock,
                                                 std::unique_ptr<ThreadedHttpClient> threadedClient,
                                                 SenderQueueSelector* senders,
                                                 std::shared_ptr<AuthenticationListener> firstListener,
                                                 TokenRequestFunction tokenFunction)
    : QObject(nullptr),
      clientId_(clientId),
      clientSecret_(clientSecret),
      senders_(threadedClient ? *threadedClient : *senders),
      listeners_{std::move(firstListener)},
      tokens_(std::make_shared<AccessTokenStore>(clock)),
      tokenFunction_(std::move(tokenFunction)),
      threadedClient_(std::move(threadedClient)) {
  if (threadedClient_) {
    connect(threadedClient_.get(), &ThreadedHttpClient::speedUpdated, this,
            &AuthenticatedHttpClient::speedUpdated);
    connect(threadedClient_.get(), &ThreadedHttpClient::receivedNotAcceptableResponse, this,
            &AuthenticatedHttpClient::receivedNotAcceptableResponse);
  }
  // The provider holds the token store and not this client, so a registry that keeps it longer
  // never reaches a destroyed client.
  if (const auto registry = currentHeaderValueRegistry()) {
    registry->registerValueProvider(std::string(kAuthorizationHeader),
                                    [tokens = tokens_] { return tokens->authorizationValue(); });
  }
}

// The order matters: first the registry stops asking for the token, then the store is closed, then
// the workers are joined, and only then is the queue failed, when no worker of an owned client can
// add to it.
AuthenticatedHttpClient::~AuthenticatedHttpClient() {
  logTrace("Destroying authenticated HTTP client.");
  // An exception must not leave a destructor, as that would end the program.
  try {
    if (const auto registry = currentHeaderValueRegistry()) {
      logTrace("Unregistering authorisation key provider.");
      registry->unregisterValueProvider(std::string(kAuthorizationHeader));
    }
  } catch (const std::exception& error) {
    // The registry was replaced after this client registered with it; the provider it may still hold
    // gives nothing once the tokens are closed below.
    logWarning("Failed to unregister the authorisation key provider. {}", error.what());
  }
  tokens_->close();
  // Its workers may still queue requests (a 401, or a listener that sends again) until they are joined.
  threadedClient_.reset();
  // Also marks the client closed, so that a listener that sends again from here is refused at once
  // and not queued.
  failScheduledRequestsForGood();
  logTrace("Authenticated HTTP client destruction complete.");
}

void AuthenticatedHttpClient::sendRequest(HttpRequest& request, std::shared_ptr<ResponseListener> listener) {
  dispatch(request, std::move(listener), {}, {});
}

void AuthenticatedHttpClient::sendRequestAfter(const std::chrono::milliseconds& delay, HttpRequest& request,
                                               std::shared_ptr<ResponseListener> listener) {
  dispatch(request, std::move(listener), delay, {});
}

void AuthenticatedHttpClient::sendRequestAt(const TimePoint& time, HttpRequest& request,
                                            std::shared_ptr<ResponseListener> listener) {
  dispatch(request, std::move(listener), {}, time);
}

// The common path of the three send methods. They set at most one of delay and time; with neither,
// the request goes out at once.
void AuthenticatedHttpClient::dispatch(HttpRequest& request, std::shared_ptr<ResponseListener> listener,
                                       fundamentals::Optional<std::chrono::milliseconds> delay,
                                       fundamentals::Optional<TimePoint> time) {
  if (isClosed()) {
    // The senders are gone with the client's teardown.
    failRequest(request, listener, ErrorType::BrokenDueToPauseOrAbort);
    return;
  }
  // Goes out without the sniffer, so a 401 reaches the listener directly and is never retried.
  if (request.authenticationMode == HttpRequest::AuthenticationMode::None) {
    RequestSender& sender = senderFor(request);
    if (delay) {
      sender.sendAfter(delay.value(), request, std::move(listener));
    } else if (time) {
      sender.sendAt(time.value(), request, std::move(listener));
    } else {
      sender.send(request, std::move(listener));
    }
    return;
  }
  // Usable means Valid and not past its expiry. A token that is Valid but has run out falls
  // through to the queue below, like an Invalid one.
  if (tokens_->isUsable()) {
    if (delay) {
      sendRequestWithAuthenticationAfter(delay.value(), request, std::move(listener));
    } else if (time) {
      sendRequestWithAuthenticationAt(time.value(), request, std::move(listener));
    } else {
      sendRequestWithAuthentication(request, std::move(listener));
    }
    return;
  }
  // The state is tested here and again inside scheduleRequest, because a logout may come between
  // the two. Either way the request ends here with an error. The listener is still held, since
  // scheduleRequest only copies it.
  if (tokens_->state() == TokenState::NotAvailable || !scheduleRequest(request, listener, delay, time)) {
    logCritical("No request should be sent before any login action. Resource: {}",
                request.path.toStdString());
    failRequest(request, listener);
  }
}

// Chosen by the type of the request, so a retry goes back to the same kind of sender as the first
// attempt.
RequestSender& AuthenticatedHttpClient::senderFor(const HttpRequest& request) const {
  return senders_.sender(request.requestType);
}

// True means that the request has been dealt with, either queued or, on a closed client, already
// failed. False means that nobody is logged in and the listener has heard nothing, so the caller
// must see to it.
bool AuthenticatedHttpClient::scheduleRequest(const HttpRequest& request,
                                              const std::shared_ptr<ResponseListener>& listener,
                                              fundamentals::Optional<std::chrono::milliseconds> delay,
                                              fundamentals::Optional<TimePoint> time) {
  logInformation("Scheduling a request for sending later. URL: '{:uo}'", request);
  bool claimed = false;
  {
    std::unique_lock guard(mutex_);
    if (closed_) {
      // Released before the listener is called, which may send again and would need this mutex.
      guard.unlock();
      failRequest(request, listener, ErrorType::BrokenDueToPauseOrAbort);
      return true;
    }
    // Tested together with the append: a logout fails what it finds queued, and nothing would ever
    // release a request queued after it.
    if (tokens_->state() == TokenState::NotAvailable) return false;
    scheduledRequests_.push_back({request, listener, std::move(delay), std::move(time)});
    // Decided together with the append, so that of requests queued at the same moment exactly one
    // starts the refresh.
    claimed = claimRefreshLocked();
  }
  // Runs on the calling thread, so a send can take as long as the token request. The mutex is free
  // by now; the refresh takes it again itself.
  if (claimed) runRefreshes();
  return true;
}

// The caller holds the mutex and, on true, must call runRefreshes, which clears the flag. If three
// requests are queued under an Invalid token, the first gets true and the other two false. While
// the state is still Valid nothing is claimed, even past the expiry: expireAccessTokenIfDue does
// that later.
bool AuthenticatedHttpClient::claimRefreshLocked() {
  // The token store's lock is only ever taken inside this one, never the other way round.
  if (refreshing_ || scheduledRequests_.empty() || tokens_->state() != TokenState::Invalid) return false;
  refreshing_ = true;
  return true;
}

// Needs a successful claim. Each round is one token request, and the loop ends when nothing waits
// or the state is no longer Invalid.
void AuthenticatedHttpClient::runRefreshes() {
  bool again = true;
  while (again) {
    try {
      performRefreshRequest();
    } catch (...) {
      // A listener threw; the next request that has to wait starts a refresh again.
      std::lock_guard guard(mutex_);
      refreshing_ = false;
      throw;
    }
    // A request queued after the refresh had failed the waiting ones, or a 401 that invalidated the new
    // token while requests still wait for the scheduler, needs a refresh that nobody else starts.
    std::lock_guard guard(mutex_);
    // Cleared and claimed again under one lock. A request queued before this is seen by the claim
    // below, and one queued after it can claim for itself, so none is left without a refresh.
    refreshing_ = false;
    again = claimRefreshLocked();
  }
}

void AuthenticatedHttpClient::performRefreshRequest() {
  // One snapshot, so that the refresh token, the extra text and the generation all belong to the
  // same login.
  const AccessTokenStore::Tokens current = tokens_->tokens();
  logChannelInformation("Security", "Performing a refresh request: refresh token={}",
                        fundamentals::maskForLog(current.refreshToken));
  AuthenticationTokens result;
  try {
    result = tokenFunction_(senders_.sender(RequestType::Normal), current.refreshToken, clientId_,
                            clientSecret_, current.extra);
  } catch (const std::exception& error) {
    // A throwing token function counts as a failed refresh, but the listeners are not told. The
    // state is left as it is, so while it is Invalid the next request that has to wait tries
    // again.
    logError("The token function failed while refreshing the access token. {}", error.what());
    if (!isOutdated(current.generation)) failScheduledRequests();
    return;
  } catch (...) {
    logError("The token function failed while refreshing the access token with an exception of an unknown "
             "type.");
    if (!isOutdated(current.generation)) failScheduledRequests();
    return;
  }
  // A logout has already failed the waiting requests, and after a new login they go with its token. A
  // success is tested again where its tokens are stored.
  if (result.result != AuthenticationTokens::Result::Success && isOutdated(current.generation)) return;
  // Whatever does not bring a token fails the waiting requests: nothing would ever release them.
  switch (result.result) {
    case AuthenticationTokens::Result::Success:
      onAuthenticationSucceeded(result, current.generation);
      return;
    case AuthenticationTokens::Result::InvalidRequest:
      logWarning("Authorization response is HTTP_INVALID_REQUEST; assuming our credentials are invalid.");
      // Done before the listeners are told, so that requests they send in reaction are not failed
      // along with the old ones. The token state is not changed here.
      failScheduledRequests();
      notifyListeners([](AuthenticationListener& listener) { listener.onAuthenticationLost(); });
      return;
    case AuthenticationTokens::Result::Failed:
    case AuthenticationTokens::Result::AccessDenied:
      onAuthenticationFailed(result);
      return;
  }
  // Reached only with a value outside the enumeration, since every case above returns.
  logWarning("The token function gave the unknown result {}.", static_cast<std::int32_t>(result.result));
  failScheduledRequests();
}

// Compares for equality because every login and logout raises the number. A refresh begun under 4
// is outdated after a logout (5) and stays so after the next login (6).
bool AuthenticatedHttpClient::isOutdated(std::uint64_t generation) const {
  if (tokens_->generation() == generation) return false;
  logRefreshDiscarded();
  return true;
}

void AuthenticatedHttpClient::logRefreshDiscarded() const {
  logInformation("Discarding the result of a refresh that began before the last login or logout.");
}

// Stores the result of a refresh and tells the listeners. The waiting requests stay queued until
// sendScheduledRequests runs.
void AuthenticatedHttpClient::onAuthenticationSucceeded(const AuthenticationTokens& tokens,
                                                        std::uint64_t generation) {
  // Stored only while the login the refresh began under holds, tested in the same step.
  const fundamentals::Optional<TokenState> previous = tokens_->setRefreshed(tokens, generation);
  if (!previous) {
    logRefreshDiscarded();
    return;
  }
  logDebug("Setting user as authenticated with userId {}.", tokens.userId);
  logStateChange(previous.value(), TokenState::Valid);
  logChannelInformation("Security", "Finished authentication: access token={}, refresh token={}",
                        fundamentals::maskForLog(tokens.accessToken),
                        fundamentals::maskForLog(tokens.refreshToken));
  // The state can be NotAvailable here although the generation matched, because
  // setAccessTokenState changes the one without the other. The listeners then hear of a login.
  if (previous.value() == TokenState::NotAvailable) {
    notifyListeners([&tokens](AuthenticationListener& listener) { listener.onLoginSucceeded(tokens); });
  } else {
    notifyListeners([&tokens](AuthenticationListener& listener) { listener.onTokenRefreshed(tokens); });
  }
}

// The state decides what has failed. With NotAvailable it was a login, and the queue is left
// alone; otherwise it was a refresh, and the requests waiting for it fail before the listeners
// hear of it.
void AuthenticatedHttpClient::onAuthenticationFailed(const AuthenticationTokens& tokens) {
  const bool accessDenied = tokens.result == AuthenticationTokens::Result::AccessDenied;
  if (tokens_->state() == TokenState::NotAvailable) {
    if (accessDenied) {
      logInformation("Access is denied during authentication.");
    } else {
      logWarning("Failed to authenticate.");
    }
    notifyListeners([&tokens](AuthenticationListener& listener) { listener.onLoginFailed(tokens); });
    return;
  }
  if (accessDenied) {
    logInformation("Access is denied during refresh authentication.");
  } else {
    logWarning("Failed to refresh authentication.");
  }
  failScheduledRequests();
  notifyListeners([&tokens](AuthenticationListener& listener) { listener.onRefreshFailed(tokens); });
}

void AuthenticatedHttpClient::failScheduledRequests(ResponseListener::ErrorType error) {
  // The number is for the log only. Others may add or take requests before the loop begins.
  logInformation("Failing {} scheduled requests", scheduledRequestCount());
  // One at a time, so that no lock is held while a listener hears of it.
  while (fundamentals::Optional<ScheduledRequest> next = takeScheduledRequest())
    failRequest(next.value().request, next.value().listener, error);
}

void AuthenticatedHttpClient::failScheduledRequestsForGood() {
  {
    std::lock_guard guard(mutex_);
    // Set under the mutex that scheduleRequest holds while it tests the flag. A request is
    // therefore either queued before this and failed below, or refused.
    closed_ = true;
  }
  failScheduledRequests(ErrorType::BrokenDueToPauseOrAbort);
}

bool AuthenticatedHttpClient::isClosed() const {
  std::lock_guard guard(mutex_);
  return closed_;
}

// A new login from outside. It raises the generation, so a refresh still running is discarded.
// Neither the listeners nor the waiting requests are touched.
void AuthenticatedHttpClient::setAsAuthenticated(const AuthenticationTokens& tokens) {
  logDebug("Setting user as authenticated with userId {}.", tokens.userId);
  logStateChange(tokens_->setAuthenticated(tokens), TokenState::Valid);
}

void AuthenticatedHttpClient::clearAuthentication() {
  logInformation("Clearing authentication.");
  // The store is cleared before the queue is failed. The other way round, a request could still be
  // queued between the two steps and then wait with nobody to release it.
  logStateChange(tokens_->clear(), TokenState::NotAvailable);
  // Nothing releases them without a token; a request queued from now on ends at once.
  failScheduledRequests();
  notifyListeners([](AuthenticationListener& listener) { listener.onAuthenticationLost(); });
}

bool AuthenticatedHttpClient::isAccessTokenExpired() const { return tokens_->isExpired(); }

// Makes a token that has run out Invalid, tells the listeners and starts the refresh that waiting
// requests need. False, with nothing changed, when the state is not Valid or the expiry is still
// ahead.
bool AuthenticatedHttpClient::expireAccessTokenIfDue() {
  const fundamentals::Optional<AccessTokenStore::Expired> expired = tokens_->invalidateIfExpired();
  if (!expired) return false;
  // Both numbers are ticks of the steady clock, useful for their difference but not as a time of
  // day.
  logInformation("Assuming that current access token has expired: now={}, expires={}",
                 expired.value().now.time_since_epoch().count(),
                 expired.value().expiry.time_since_epoch().count());
  logStateChange(TokenState::Valid, TokenState::Invalid);
  // Requests queued while the token was Valid but expired started no refresh; this is their one.
  std::exception_ptr listenerError;
  try {
    notifyListeners([](AuthenticationListener& listener) { listener.onTokenExpired(); });
  } catch (...) {
    // Kept until the refresh has run, since the waiting requests depend on it, and thrown again at
    // the end. The listeners after the one that threw are not told.
    listenerError = std::current_exception();
  }
  bool claimed = false;
  {
    std::lock_guard guard(mutex_);
    // Claimed only after the listeners were told: one of them may have logged in again, which
    // makes the state Valid, or sent a request that already started the refresh.
    claimed = claimRefreshLocked();
  }
  if (claimed) runRefreshes();
  if (listenerError) std::rethrow_exception(listenerError);
  return true;
}

// Changes the state and nothing else. It starts no refresh, tells no listener and leaves a running
// refresh entitled to store its tokens.
void AuthenticatedHttpClient::setAccessTokenState(TokenState state) {
  logStateChange(tokens_->exchangeState(state), state);
}

void AuthenticatedHttpClient::logStateChange(TokenState from, TokenState to) const {
  logInformation("Changing access token state from '{}' to '{}'.", toString(from), toString(to));
}

// To be called once a new token is stored, as the state is not tested here. Each request gets the
// token that is current when its turn comes.
void AuthenticatedHttpClient::sendScheduledRequests() {
  logInformation("Sending {} scheduled requests.", scheduledRequestCount());
  while (fundamentals::Optional<ScheduledRequest> next = takeScheduledRequest())
    sendScheduledRequest(next.value());
}

// A delay starts again from here: a request sent with a delay of 5 s that waited 3 s in the queue
// goes out 8 s after the original call. A fixed time stays as it was.
void AuthenticatedHttpClient::sendScheduledRequest(ScheduledRequest& scheduled) {
  // The listener is handed over as a copy: it still has to hear of a sender that throws.
  try {
    if (scheduled.delay) {
      sendRequestWithAuthenticationAfter(scheduled.delay.value(), scheduled.request, scheduled.listener);
    } else if (scheduled.time) {
      sendRequestWithAuthenticationAt(scheduled.time.value(), scheduled.request, scheduled.listener);
    } else {
      sendRequestWithAuthentication(scheduled.request, scheduled.listener);
    }
    return;
  } catch (const std::exception& error) {
    logError("Failed to send the scheduled request '{:uo}'. {}", scheduled.request, error.what());
  } catch (...) {
    logError("Failed to send the scheduled request '{:uo}' with an exception of an unknown type.",
             scheduled.request);
  }
  // Reached only after an exception, as a successful send has returned above. One failing request
  // does not stop the rest of the queue.
  failRequest(scheduled.request, scheduled.listener);
}

// Taken and removed under one lock, so two threads that empty the queue together never get the
// same request. Empty when nothing waits.
fundamentals::Optional<AuthenticatedHttpClient::ScheduledRequest> AuthenticatedHttpClient::takeScheduledRequest() {
  std::lock_guard guard(mutex_);
  if (scheduledRequests_.empty()) return {};
  fundamentals::Optional<ScheduledRequest> next;
  next.emplace(std::move(scheduledRequests_.front()));
  scheduledRequests_.pop_front();
  return next;
}

std::size_t AuthenticatedHttpClient::scheduledRequestCount() const {
  std::lock_guard guard(mutex_);
  return scheduledRequests_.size();
}

// Reads the token at the moment of sending, so a request that waited for a refresh carries the new
// one. The request is changed in place.
void AuthenticatedHttpClient::addAuthorization(HttpRequest& request) const {
  switch (request.authenticationMode) {
    case HttpRequest::AuthenticationMode::Header: {
      const std::string header = tokens_->tokens().authorizationHeader;
      // onResponseSniffed reads this header back after a 401 to tell whether the token that failed
      // is still the current one.
      request.headers.set(std::string(kAuthorizationHeader), header);
      logChannelInformation("HttpTraffic", "Sending request with authorization header: {}",
                            fundamentals::maskForLog(header));
      break;
    }
    case HttpRequest::AuthenticationMode::QueryParameter: {
      // The bare token, without the Bearer prefix. Encoded, a token a&b=c becomes a%26b%3Dc and
      // stays one value.
      const std::string token = tokens_->tokens().accessToken;
      // The query holds its values encoded, so a token can never add parameters of its own. A request
      // that goes out again (after a 401) carries the token it was sent with: that one is replaced.
      request.query.set(std::string(kTokenParameter),
                        QUrl::toPercentEncoding(QString::fromStdString(token)).toStdString());
      logChannelInformation("HttpTraffic", "Sending request with authorization param: {}",
                            fundamentals::maskForLog(token));
      break;
    }
    case HttpRequest::AuthenticationMode::None:
      break;
  }
}

void AuthenticatedHttpClient::sendRequestWithAuthentication(HttpRequest& request,
                                                            std::shared_ptr<ResponseListener> listener) {
  addAuthorization(request);
  senderFor(request).send(request, sniffing(std::move(listener)));
}

void AuthenticatedHttpClient::sendRequestWithAuthenticationAfter(const std::chrono::milliseconds& delay,
                                                                 HttpRequest& request,
                                                                 std::shared_ptr<ResponseListener> listener) {
  addAuthorization(request);
  senderFor(request).sendAfter(delay, request, sniffing(std::move(listener)));
}

void AuthenticatedHttpClient::sendRequestWithAuthenticationAt(const TimePoint& time, HttpRequest& request,
                                                              std::shared_ptr<ResponseListener> listener) {
  addAuthorization(request);
  senderFor(request).sendAt(time, request, sniffing(std::move(listener)));
}

// Wraps the listener anew for each send. A retry queues the inner listener and not the wrapper, so
// wrappers never pile up. The function calls back into this client, which is why the destructor
// joins the workers of an owned client before the queue and the token store go.
std::shared_ptr<ResponseListener> AuthenticatedHttpClient::sniffing(
    std::shared_ptr<ResponseListener> listener) {
  return std::make_shared<OnResponseSniffer>(
      [this](const HttpRequest& request, const HttpResponse& response,
             const std::shared_ptr<ResponseListener>& wrapped) {
        return onResponseSniffed(request, response, wrapped);
      },
      std::move(listener));
}

// Runs on the thread that delivers the response. True lets the listener hear it; false means that
// the request was taken over. If every attempt is answered 401, the counts 1, 2 and 3 each queue
// the request again and the fourth reaches the listener, after four sends in all.
bool AuthenticatedHttpClient::onResponseSniffed(const HttpRequest& request, const HttpResponse& response,
                                                const std::shared_ptr<ResponseListener>& listener) {
  if (response.statusCode == fundamentals::Optional<HttpStatusCode>(HttpStatusCode::Unauthorized)) {
    const auto header = request.headers.find(kAuthorizationHeader);
    // Two requests sent with the same token may both get a 401, but only the first invalidates it.
    // If a refresh has replaced the token meanwhile, the newer one stays Valid and the request is
    // queued all the same.
    if (header != request.headers.end() && tokens_->invalidateIfCurrent(header->second)) {
      logWarning("It was the current authorization header that failed; invalidating access token.");
      logStateChange(TokenState::Valid, TokenState::Invalid);
    }
    // Counted by request id, which the queued copy keeps, so the count carries over from one
    // attempt to the next.
    std::uint32_t count = 0;
    {
      std::lock_guard guard(retryCountsMutex_);
      count = ++retryCounts_[request.id];
    }
    // Without a token there is nothing to retry with: the listener hears the 401.
    if (count <= kAuthenticationRetryLimit && scheduleRequest(request, listener, {}, {})) return false;
    if (count > kAuthenticationRetryLimit)
      logWarning("Request {} exceeded authentication retry limit.", request.id);
  }
  std::lock_guard guard(retryCountsMutex_);
  // The listener now gets its final answer, so the count is dropped. The same id would start again
  // from zero.
  retryCounts_.erase(request.id);
  return true;
}

TokenState AuthenticatedHttpClient::tokenState() const { return tokens_->state(); }

// This and the getters around it each take their own look at the store. An access token and a
// refresh token read one after the other may belong to different logins.
std::string AuthenticatedHttpClient::accessToken() const { return tokens_->tokens().accessToken; }

std::string AuthenticatedHttpClient::refreshToken() const { return tokens_->tokens().refreshToken; }

AuthenticatedHttpClient::TimePoint AuthenticatedHttpClient::expiry() const {
  return tokens_->tokens().expiry;
}

std::uint64_t AuthenticatedHttpClient::userId() const { return tokens_->userId(); }

void AuthenticatedHttpClient::setUserId(std::uint64_t userId) { tokens_->setUserId(userId); }

fundamentals::Optional<std::string> AuthenticatedHttpClient::extra() const { return tokens_->extra(); }

// A copy, so that the listeners can be called without the lock and may add or remove listeners
// while they are told.
std::vector<std::shared_ptr<AuthenticationListener>> AuthenticatedHttpClient::listeners() const {
  std::lock_guard guard(listenersMutex_);
  return listeners_;
}

void AuthenticatedHttpClient::addListener(std::shared_ptr<AuthenticationListener> listener) {
  std::lock_guard guard(listenersMutex_);
  listeners_.push_back(std::move(listener));
}

void AuthenticatedHttpClient::removeListener(const std::shared_ptr<AuthenticationListener>& listener) {
  std::lock_guard guard(listenersMutex_);
  // Removes every entry equal to the listener, so one that was added twice is gone after one call.
  std::erase(listeners_, listener);
}

template <typename Notification>
void AuthenticatedHttpClient::notifyListeners(const Notification& notification) const {
  // Walks over the copy: a listener removed meanwhile may still hear this notification, and the
  // copy keeps it alive until then. Empty entries are skipped, as the first listener may be null.
  // An exception from a listener ends the walk and goes to the caller.
  for (const auto& listener : listeners()) {
    if (listener) notification(*listener);
  }
}

}  // namespace lum::http::internals
