#include "http/clients/http_client_manager.h"

#include <exception>
#include <utility>

#include "foundation/fundamentals/optional_formatter.h"
#include "foundation/fundamentals/thread_name.h"
#include "foundation/logging/log.h"
#include "foundation/logging/thread_id.h"
#include "foundation/strings/mask_for_log.h"
#include "http/bandwidth/byte_speed_calculator.h"
#include "http/bandwidth/limited_downloader.h"
#include "http/clients/authenticated_http_client.h"
#include "http/clients/internal/sleep_controller.h"
#include "http/clients/processor_pair.h"
#include "http/clients/threaded_http_client.h"
#include "http/transport/request_queue_processor.h"

namespace lum::http {
namespace {

constexpr std::chrono::milliseconds kPollInterval{50};
constexpr std::chrono::milliseconds kSpeedCalculationInterval{1000};

void nameCurrentThread(const char* name) {
  fundamentals::setThreadName(static_cast<std::uint32_t>(service_library::currentThreadId()), name);
}

internals::ThreadedHttpClient& threadedClientOf(const internals::AuthenticatedHttpClient& client) {
  return *client.threadedClient();
}

}  // namespace

// The client holds its listeners by shared ownership, which the manager itself is not under.
class HttpClientManager::AuthListener final : public internals::AuthenticationListener {
 public:
  explicit AuthListener(HttpClientManager& manager) : manager_(manager) {}

  void onLoginSucceeded(const AuthenticationTokens& tokens) override { target().onLoginSucceeded(tokens); }
  void onLoginFailed(const AuthenticationTokens& tokens) override { target().onLoginFailed(tokens); }
  void onAuthenticationLost() override { target().onAuthenticationLost(); }
  void onTokenRefreshed(const AuthenticationTokens& tokens) override { target().onTokenRefreshed(tokens); }
  void onRefreshFailed(const AuthenticationTokens& tokens) override { target().onRefreshFailed(tokens); }
  void onTokenExpired() override { target().onTokenExpired(); }

 private:
  internals::AuthenticationListener& target() { return manager_; }

  HttpClientManager& manager_;
};

HttpClientManager::HttpClientManager(std::string_view clientId,
                                     std::string_view clientSecret,
                                     std::uint64_t downloadProcessorCount,
                                     fundamentals::Optional<BytesPerSecond> downloadBandwidthLimit,
                                     const fundamentals::PauseSignal& pauseSignal,
                                     std::uint64_t normalProcessorCount,
                                     fundamentals::Optional<std::string> eTagDbSuffix,
                                     fundamentals::Optional<std::string> userAgent,
                                     TokenRequestFunction tokenFunction,
                                     QObject* parent)
    : HttpManager(parent), clientId(clientId), clientSecret(clientSecret) {
  auto listener = std::make_shared<AuthListener>(*this);
  client = std::make_unique<internals::AuthenticatedHttpClient>(
      this->clientId, this->clientSecret, clock, std::move(userAgent), downloadProcessorCount,
      std::move(downloadBandwidthLimit), pauseSignal, std::move(eTagDbSuffix), normalProcessorCount,
      std::move(listener), std::move(tokenFunction));
  startThreads();

  connect(client.get(), &internals::AuthenticatedHttpClient::speedUpdated, this,
          &HttpClientManager::downloadSpeedUpdate);
  connect(client.get(), &internals::AuthenticatedHttpClient::receivedNotAcceptableResponse, this,
          &HttpClientManager::receivedNotAcceptableResponse, Qt::DirectConnection);
  scheduling::SleepController& sleepController = scheduling::globalSleepController();
  connect(&sleepController, &scheduling::SleepController::sleep, this, &HttpClientManager::sleep,
          Qt::DirectConnection);
  connect(&sleepController, &scheduling::SleepController::wake, this, &HttpClientManager::wake,
          Qt::DirectConnection);
}

void HttpClientManager::startThreads() {
  listenerProcessorThread = std::thread([this] {
    nameCurrentThread("Http Client Manager Listener Processor");
    listenerProcessorLoop();
  });
  try {
    requestSchedulerThread = std::thread([this] {
      nameCurrentThread("Http Client Manager Request Scheduler");
      requestSchedulerLoop();
    });
  } catch (...) {
    // A joinable thread must not be destroyed with the half-built manager.
    stopping.stop();
    listenerProcessorThread.join();
    throw;
  }
}

HttpClientManager::~HttpClientManager() {
  service_library::logTrace("Aborting HTTP client manager.");
  // Wakes both loops from their wait between passes.
  stopping.stop();
  try {
    shutdownSenders();
  } catch (const std::exception& exception) {
    service_library::logError("Failed to shut the HTTP senders down. {}", exception.what());
  }
  service_library::logTrace("Waiting for the request scheduler to complete.");
  requestSchedulerThread.join();
  service_library::logTrace("Waiting for the listener processor to complete.");
  listenerProcessorThread.join();
  service_library::logTrace("Destruction of HTTP client manager completed.");
  client.reset();
}

// Both loops wait after every pass, also after one that threw: a fault that repeats must not make them
// spin.
void HttpClientManager::listenerProcessorLoop() {
  do {
    try {
      // Makes an expired token Invalid, tells the listeners and starts the refresh for waiting requests.
      client->expireAccessTokenIfDue();
    } catch (const std::exception& exception) {
      service_library::logCritical("An exception occurred while processing request listeners. {}",
                                   exception.what());
    }
  } while (!stopping.waitFor(kPollInterval));
}

void HttpClientManager::requestSchedulerLoop() {
  do {
    try {
      // The token's expiry is the listener processor's business; only its state counts here.
      if (client->scheduledRequestCount() != 0 && client->tokenState() == TokenState::Valid) {
        client->sendScheduledRequests();
      }
    } catch (const std::exception& exception) {
      service_library::logError("An exception occurred while scheduling requests. {}", exception.what());
    }
  } while (!stopping.waitFor(kPollInterval));
}

void HttpClientManager::send(HttpRequest& request, std::shared_ptr<ResponseListener> listener) {
  client->sendRequest(request, std::move(listener));
}

void HttpClientManager::sendAfter(const std::chrono::milliseconds& delay,
                                  HttpRequest& request,
                                  std::shared_ptr<ResponseListener> listener) {
  client->sendRequestAfter(delay, request, std::move(listener));
}

void HttpClientManager::sendAt(const std::chrono::steady_clock::time_point& time,
                               HttpRequest& request,
                               std::shared_ptr<ResponseListener> listener) {
  client->sendRequestAt(time, request, std::move(listener));
}

void HttpClientManager::shutdown() {
  shutdownSenders();
}

void HttpClientManager::shutdownSenders() {
  service_library::logTrace("Aborting all outstanding requests.");
  threadedClientOf(*client).sender(RequestType::Normal).shutdown();
  if (RequestSender* gameDownload = activeGameDownloadSender())
    gameDownload->shutdown();
}

void HttpClientManager::addHeadersProvider(HeadersProvider provider) {
  threadedClientOf(*client).sender(RequestType::Normal).addHeadersProvider(provider);
  if (RequestSender* gameDownload = activeGameDownloadSender())
    gameDownload->addHeadersProvider(std::move(provider));
}

RequestSender* HttpClientManager::activeGameDownloadSender() const {
  internals::ProcessorPair* pair = threadedClientOf(*client).gameDownloadPair();
  if (pair == nullptr || pair->processor.numberOfProcessors() == 0)
    return nullptr;
  return &pair->client;
}

bool HttpClientManager::isAuthenticated() const {
  return authenticationStatus.load() == static_cast<std::int32_t>(AuthenticationStatus::Authenticated);
}

bool HttpClientManager::hasValidAccessToken() const {
  return client->tokenState() == TokenState::Valid && !client->isAccessTokenExpired();
}

std::string HttpClientManager::refreshToken() const {
  return client->refreshToken();
}

std::string HttpClientManager::accessToken() const {
  return client->accessToken();
}

TokenState HttpClientManager::tokenState() const {
  return client->tokenState();
}

std::uint64_t HttpClientManager::userId() const {
  return client->userId();
}

fundamentals::Optional<std::string> HttpClientManager::authenticationExtra() const {
  return client->extra();
}

void HttpClientManager::setStatus(AuthenticationStatus status) {
  authenticationStatus.exchange(static_cast<std::int32_t>(status));
}

void HttpClientManager::logOut() {
  setStatus(AuthenticationStatus::LoggedOut);
  if (client->tokenState() != TokenState::NotAvailable)
    client->clearAuthentication();
}

void HttpClientManager::forceLogOut() {
  setStatus(AuthenticationStatus::LoggedOut);
  client->clearAuthentication();
}

void HttpClientManager::setAsAuthenticated(const AuthenticationTokens& tokens) {
  service_library::logChannelInformation(
      "Security", "HttpClientManager::setAsAuthenticated with user ID {}, refresh token {}, access token {}",
      tokens.userId, fundamentals::maskForLog(tokens.refreshToken),
      fundamentals::maskForLog(tokens.accessToken));
  setStatus(AuthenticationStatus::Authenticated);
  client->setAsAuthenticated(tokens);
}

void HttpClientManager::setAsAuthenticatedOffline(std::uint64_t userId) {
  service_library::logDebug("Setting user as authenticated offline with userId {}.", userId);
  client->setUserId(userId);
}

void HttpClientManager::addAuthenticationListener(
    std::shared_ptr<internals::AuthenticationListener> listener) {
  client->addListener(std::move(listener));
}

void HttpClientManager::removeAuthenticationListener(
    std::shared_ptr<internals::AuthenticationListener> listener) {
  client->removeListener(listener);
}

void HttpClientManager::setNormalProcessorCount(std::uint64_t count) {
  internals::ThreadedHttpClient& threaded = threadedClientOf(*client);
  threaded.changeNumberOfProcessors("normal", threaded.normalPair().processor, count);
}

void HttpClientManager::setDownloadProcessorCount(std::uint64_t count) {
  internals::ThreadedHttpClient& threaded = threadedClientOf(*client);
  internals::ProcessorPair* pair = threaded.gameDownloadPair();
  if (pair == nullptr) {
    service_library::logWarning(
        "No download request queue processors were created; their number cannot be changed to {}.", count);
    return;
  }
  threaded.changeNumberOfProcessors("download", pair->processor, count);
}

void HttpClientManager::setDownloadBandwidthLimit(fundamentals::Optional<BytesPerSecond> limit) {
  internals::ProcessorPair* pair = threadedClientOf(*client).gameDownloadPair();
  if (pair == nullptr) {
    service_library::logWarning(
        "No download request queue processors were created; the bandwidth limit {} "
        "cannot be applied.",
        limit);
    return;
  }
  internals::RequestQueueProcessor& processor = pair->processor;
  service_library::logInformation("Changed the bandwidth limit in the '{}' processor to {}.",
                                  processor.name(), limit);
  std::lock_guard lock(processor.limitMutex());
  processor.bandwidthLimit() = limit;
  // A limit too small to fill a slice, 0 here, switches the downloader's limiting off and releases its
  // waiting readers; it logs that when it was on.
  processor.downloader().setBandwidthLimit(limit.valueOr(BytesPerSecond{0}));
}

bool HttpClientManager::isDownloadBandwidthLimited() const {
  internals::ProcessorPair* pair = threadedClientOf(*client).gameDownloadPair();
  return pair != nullptr && pair->processor.downloader().isBandwidthLimited();
}

void HttpClientManager::changeEnableDownloadSpeedCalculations(bool shouldEnable) {
  internals::ProcessorPair* pair = threadedClientOf(*client).gameDownloadPair();
  if (pair == nullptr) {
    service_library::logWarning(
        "No download request queue processors were created; there is no download speed to calculate.");
    return;
  }
  internals::ByteSpeedCalculator& calculator = pair->processor.speedCalculator();
  if (shouldEnable) {
    calculator.start(kSpeedCalculationInterval);
  } else {
    calculator.reset();
  }
}

void HttpClientManager::sleep() {
  service_library::logDebug("Sleep occurred. Should stop HttpClientManager.");
}

void HttpClientManager::wake(std::chrono::seconds) {
  service_library::logDebug("Wake occurred. Should restart HttpClientManager.");
}

void HttpClientManager::onLoginSucceeded(const AuthenticationTokens& tokens) {
  setStatus(AuthenticationStatus::Authenticated);
  emit authSuccess(tokens);
}

void HttpClientManager::onLoginFailed(const AuthenticationTokens&) {
  setStatus(AuthenticationStatus::NotAuthenticated);
}

void HttpClientManager::onAuthenticationLost() {
  setStatus(AuthenticationStatus::NotAuthenticated);
  emit authLost();
}

void HttpClientManager::onTokenRefreshed(const AuthenticationTokens& tokens) {
  setStatus(AuthenticationStatus::Authenticated);
  emit accessTokenRefreshed(tokens);
}

void HttpClientManager::onRefreshFailed(const AuthenticationTokens&) {
  service_library::logWarning("HttpClientManager authentication refresh token failed.");
}

void HttpClientManager::onTokenExpired() {
  setStatus(AuthenticationStatus::NotAuthenticated);
  emit accessTokenExpired();
}

}  // namespace lum::http
