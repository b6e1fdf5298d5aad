#pragma once

#include <QObject>

#include "http/clients/authenticated_request_sender.h"
#include "http/values/authentication_tokens.h"

namespace lum::http {

// The application's face of the HTTP client: a sender with the user's authorisation that signals how the
// access token changes.
class HttpManager : public QObject, public AuthenticatedRequestSender {
  Q_OBJECT

 public:
  explicit HttpManager(QObject* parent = nullptr);
  ~HttpManager() override;

 signals:
  void accessTokenRefreshed(lum::http::AuthenticationTokens result);
  void accessTokenExpired();
  void authLost();
};

}  // namespace lum::http
