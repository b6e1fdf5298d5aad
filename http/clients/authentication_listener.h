#pragma once

#include "http/values/authentication_tokens.h"

namespace lum::http::internals {

// Told by the authenticated client how the user's authentication changes. Called on whatever thread the
// change happens on, never under a lock of the client.
class AuthenticationListener {
 public:
  virtual ~AuthenticationListener() = default;

  virtual void onLoginSucceeded(const AuthenticationTokens& tokens) = 0;
  // `tokens` holds the failed result.
  virtual void onLoginFailed(const AuthenticationTokens& tokens) = 0;
  virtual void onAuthenticationLost() = 0;
  virtual void onTokenRefreshed(const AuthenticationTokens& tokens) = 0;
  // `tokens` holds the failed result.
  virtual void onRefreshFailed(const AuthenticationTokens& tokens) = 0;
  // The access token's lifetime ran out.
  virtual void onTokenExpired() = 0;
};

}  // namespace lum::http::internals
