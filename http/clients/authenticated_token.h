#pragma once

#include <string>

#include "http/values/http_enums.h"

namespace lum::http {

// What callers may learn about the user's tokens. The tokens change on other threads (login, refresh,
// expiry), so every answer is a copy.
class AuthenticatedToken {
 public:
  virtual ~AuthenticatedToken() = default;

  virtual bool isAuthenticated() const = 0;
  // The token is Valid and has not expired yet.
  virtual bool hasValidAccessToken() const = 0;
  virtual std::string refreshToken() const = 0;
  virtual std::string accessToken() const = 0;
  virtual TokenState tokenState() const = 0;
};

}  // namespace lum::http
