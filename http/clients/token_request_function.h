#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "foundation/fundamentals/optional.h"
#include "http/values/authentication_tokens.h"
#include "http/values/request_sender.h"

namespace lum::http {

// The application's way of obtaining tokens: given the sender of the Normal pair (so it can make requests
// of its own), the refresh token, the client identifier and secret and the extra text of the current
// tokens, it returns the new tokens or the reason it failed. Called on whatever thread needs a refresh,
// with no lock of the HTTP client held, so it may call back into the client.
using TokenRequestFunction = std::function<AuthenticationTokens(
    RequestSender& sender, const std::string& refreshToken, const std::string_view& clientId,
    const std::string_view& clientSecret, const fundamentals::Optional<std::string>& extra)>;

}  // namespace lum::http
