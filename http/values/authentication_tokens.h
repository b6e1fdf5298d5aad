#pragma once

#include <QMetaType>
#include <cstdint>
#include <string>

#include "foundation/fundamentals/optional.h"

namespace lum::http {

// What the application's token function obtained.
struct AuthenticationTokens {
  enum class Result : std::int32_t {
    Success = 0,
    // The token service rejected the request; the client takes its credentials for invalid.
    InvalidRequest = 1,
    Failed = 2,
    AccessDenied = 3,
  };

  Result result = Result::Failed;
  std::string accessToken;
  std::string refreshToken;
  std::uint64_t userId = 0;
  // Whole seconds from now.
  std::int64_t expiresIn = 0;
  // Handed back to the token function on the next refresh.
  fundamentals::Optional<std::string> extra;
};

}  // namespace lum::http

Q_DECLARE_METATYPE(lum::http::AuthenticationTokens)
