#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/simple_clock.h"
#include "http/values/authentication_tokens.h"
#include "http/values/http_enums.h"

namespace lum::http::internals {

// The access and refresh token of one user with their state and expiry. Login, refresh, expiry and 401
// handling write them while senders, response threads and the manager's threads read them, so every read
// and change happens under one mutex and readers get copies. Nothing here calls out while holding it.
class AccessTokenStore {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  struct Tokens {
    TokenState state = TokenState::NotAvailable;
    std::string accessToken;
    std::string refreshToken;
    // "Bearer " followed by the access token.
    std::string authorizationHeader;
    TimePoint expiry{};
    // 0 when nobody is authenticated.
    std::uint64_t userId = 0;
    fundamentals::Optional<std::string> extra;
    // Changes with every login and logout, so that a refresh can tell whether the login it began under
    // still holds.
    std::uint64_t generation = 0;
  };

  // `clock` tells when the access token expires; it must outlive the store.
  explicit AccessTokenStore(const fundamentals::SteadyClock& clock);

  AccessTokenStore(const AccessTokenStore&) = delete;
  AccessTokenStore& operator=(const AccessTokenStore&) = delete;

  Tokens tokens() const;
  TokenState state() const;
  std::uint64_t userId() const;
  fundamentals::Optional<std::string> extra() const;
  std::uint64_t generation() const;

  // True when the state is Valid and the clock has passed the expiry.
  bool isExpired() const;
  // True when the state is Valid and the expiry has not passed: the token may be sent.
  bool isUsable() const;

  // The previous state.
  TokenState exchangeState(TokenState state);
  // Takes over the tokens, with the expiry counted from now, and makes the state Valid: a new login. The
  // previous state.
  TokenState setAuthenticated(const AuthenticationTokens& tokens);
  // The same for a refresh that began under `generation`, tested and stored in one step; nothing (and
  // nothing stored) when a login or logout came in between.
  fundamentals::Optional<TokenState> setRefreshed(const AuthenticationTokens& tokens,
                                                  std::uint64_t generation);
  // Forgets the tokens, the user and the extra text and makes the state NotAvailable. The previous state.
  TokenState clear();
  void setUserId(std::uint64_t userId);
  // Makes the state Invalid when it is Valid and `authorizationHeader` is the current header, exactly;
  // true when it did.
  bool invalidateIfCurrent(std::string_view authorizationHeader);

  struct Expired {
    TimePoint now;
    TimePoint expiry;
  };
  // Makes the state Invalid when it is Valid and the clock has passed the expiry, tested and changed in one
  // step so that a token installed meanwhile stays Valid; when it did, the time it saw and the expiry.
  fundamentals::Optional<Expired> invalidateIfExpired();

  // The current header while the token may be sent, else nothing; always nothing once closed.
  fundamentals::Optional<std::string> authorizationValue() const;
  // For the client's destruction: the clock may go after this, and the value is never given again.
  void close();

 private:
  bool isUsableLocked() const;
  TokenState storeLocked(const AuthenticationTokens& tokens);

  const fundamentals::SteadyClock& clock_;
  mutable std::mutex mutex_;
  Tokens tokens_;
  bool closed_ = false;
};

}  // namespace lum::http::internals
