#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/pause_signal.h"
#include "foundation/fundamentals/simple_clock.h"
#include "foundation/fundamentals/stop_signal.h"
#include "http/clients/authentication_listener.h"
#include "http/clients/http_manager.h"
#include "http/clients/token_request_function.h"
#include "http/values/authentication_tokens.h"
#include "http/values/bytes_per_second.h"

namespace lum::http {

namespace internals {
class AuthenticatedHttpClient;
}  // namespace internals

// The one object through which an application uses the HTTP client. Owns the authenticated client (and
// through it the processor pairs), watches the access token on a thread of its own and releases the
// requests that waited for a token on another, and turns the client's notifications into signals.
//
// Built, used and destroyed on one thread; the client notifies it from other threads. It must outlive
// every request sent through it.
class HttpClientManager : public HttpManager, private internals::AuthenticationListener {
  Q_OBJECT

 public:
  // The identifier and secret are copied. Its threads start here; throws
  // std::system_error when one cannot be started.
  HttpClientManager(std::string_view clientId,
                    std::string_view clientSecret,
                    std::uint64_t downloadProcessorCount,
                    fundamentals::Optional<BytesPerSecond> downloadBandwidthLimit,
                    const fundamentals::PauseSignal& pauseSignal,
                    std::uint64_t normalProcessorCount,
                    fundamentals::Optional<std::string> eTagDbSuffix,
                    fundamentals::Optional<std::string> userAgent,
                    TokenRequestFunction tokenFunction,
                    QObject* parent = nullptr);
  // Shuts the senders down, joins the manager's threads, then deletes the client with its pairs.
  ~HttpClientManager() override;

  HttpClientManager(const HttpClientManager&) = delete;
  HttpClientManager& operator=(const HttpClientManager&) = delete;

  void send(HttpRequest& request, std::shared_ptr<ResponseListener> listener) override;
  void sendAfter(const std::chrono::milliseconds& delay,
                 HttpRequest& request,
                 std::shared_ptr<ResponseListener> listener) override;
  void sendAt(const std::chrono::steady_clock::time_point& time,
              HttpRequest& request,
              std::shared_ptr<ResponseListener> listener) override;
  void shutdown() override;
  void addHeadersProvider(HeadersProvider provider) override;

  bool isAuthenticated() const override;
  bool hasValidAccessToken() const override;
  std::string refreshToken() const override;
  std::string accessToken() const override;
  TokenState tokenState() const override;
  std::uint64_t userId() const override;
  fundamentals::Optional<std::string> authenticationExtra() const override;

  virtual void logOut();
  // Clears the client's authentication even when it holds no token.
  virtual void forceLogOut();
  virtual void setAsAuthenticated(const AuthenticationTokens& tokens);
  // Only the user identifier is kept; the status and the token state stay as they are.
  virtual void setAsAuthenticatedOffline(std::uint64_t userId);
  virtual void addAuthenticationListener(std::shared_ptr<internals::AuthenticationListener> listener);
  virtual void removeAuthenticationListener(std::shared_ptr<internals::AuthenticationListener> listener);
  // A count of 0 changes nothing.
  virtual void setNormalProcessorCount(std::uint64_t count);
  // Without download processors (none were asked for at construction) these only log or answer false.
  virtual void setDownloadProcessorCount(std::uint64_t count);
  virtual void setDownloadBandwidthLimit(fundamentals::Optional<BytesPerSecond> limit);
  virtual bool isDownloadBandwidthLimited() const;

 signals:
  void authSuccess(lum::http::AuthenticationTokens result);
  void downloadSpeedUpdate(lum::http::BytesPerSecond speed);
  void receivedNotAcceptableResponse();

 public slots:
  void changeEnableDownloadSpeedCalculations(bool shouldEnable);

 private slots:
  void sleep();
  void wake(std::chrono::seconds sleepTime);

 private:
  class AuthListener;
  enum class AuthenticationStatus : std::int32_t { NotAuthenticated = 0, Authenticated = 1, LoggedOut = 2 };

  void onLoginSucceeded(const AuthenticationTokens& tokens) override;
  void onLoginFailed(const AuthenticationTokens& tokens) override;
  void onAuthenticationLost() override;
  void onTokenRefreshed(const AuthenticationTokens& tokens) override;
  void onRefreshFailed(const AuthenticationTokens& tokens) override;
  void onTokenExpired() override;

  void startThreads();
  void listenerProcessorLoop();
  void requestSchedulerLoop();
  void shutdownSenders();
  // The Game Download pair when it has at least one worker, else null.
  RequestSender* activeGameDownloadSender() const;
  void setStatus(AuthenticationStatus status);

  // Copies, so that the caller's texts may go once the manager is built.
  const std::string clientId;
  const std::string clientSecret;
  fundamentals::StdChronoClock<std::chrono::steady_clock> clock;
  std::atomic<std::int32_t> authenticationStatus{0};
  std::unique_ptr<internals::AuthenticatedHttpClient> client;
  fundamentals::StopSignal stopping;
  std::thread listenerProcessorThread;
  std::thread requestSchedulerThread;
};

}  // namespace lum::http
