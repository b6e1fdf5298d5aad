#pragma once

#include <cstdint>
#include <string>

#include "foundation/fundamentals/optional.h"
#include "http/clients/authenticated_token.h"
#include "http/values/request_sender.h"

namespace lum::http {

// A sender that adds the user's authorisation to the requests that ask for it.
class AuthenticatedRequestSender : public RequestSender, public AuthenticatedToken {
 public:
  ~AuthenticatedRequestSender() override = default;

  // 0 while nobody is authenticated.
  virtual std::uint64_t userId() const = 0;
  // The extra text of the current tokens.
  virtual fundamentals::Optional<std::string> authenticationExtra() const = 0;
};

}  // namespace lum::http
