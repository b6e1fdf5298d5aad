/*
 * Keeps one user's tokens behind a mutex and decides when they may be sent. Login and refresh both
 * end in storeLocked, which fills the fields together and makes the state Valid. The two differ in
 * the generation: login and logout raise it, while a refresh only compares it. Expiry is worked
 * out from the clock at the moment of storing and tested again whenever a caller asks.
 */
#include "http/clients/access_token_store.h"

#include <chrono>
#include <cstdint>
#include <utility>

namespace lum::http::internals {
namespace {

constexpr std::string_view kBearerPrefix = "Bearer ";

// `now` plus the lifetime, saturated at the clock's far future; a lifetime of 0 or less has expired
// already. Lifetimes come from the service and may be anything.
AccessTokenStore::TimePoint expiryAfter(AccessTokenStore::TimePoint now, std::int64_t expiresInSeconds) {
  using TimePoint = AccessTokenStore::TimePoint;
  using std::chrono::duration_cast;
  using std::chrono::seconds;
  // One tick before now, because the expiry tests use a strict comparison: an expiry equal to now
  // would still count as usable.
  if (expiresInSeconds <= 0) return now - TimePoint::duration(1);
  // With a clock that counts nanoseconds in 64 bits the limit is 9223372036 seconds. Anything from
  // there on would overflow in the conversion below.
  if (expiresInSeconds >= duration_cast<seconds>(TimePoint::duration::max()).count()) return TimePoint::max();
  const auto lifetime = duration_cast<TimePoint::duration>(seconds(expiresInSeconds));
  // Compares by subtraction, since the sum itself could overflow. With nanoseconds, a lifetime of
  // 9223372035 s leaves about 1.85 s of room, so a now of 2 s gives the far future.
  return now > TimePoint::max() - lifetime ? TimePoint::max() : now + lifetime;
}

}  // namespace

AccessTokenStore::AccessTokenStore(const fundamentals::SteadyClock& clock) : clock_(clock) {}

// One copy under one lock, so its fields belong together. Values fetched through separate getters
// may come from different logins.
AccessTokenStore::Tokens AccessTokenStore::tokens() const {
  std::lock_guard guard(mutex_);
  return tokens_;
}

TokenState AccessTokenStore::state() const {
  std::lock_guard guard(mutex_);
  return tokens_.state;
}

std::uint64_t AccessTokenStore::userId() const {
  std::lock_guard guard(mutex_);
  return tokens_.userId;
}

fundamentals::Optional<std::string> AccessTokenStore::extra() const {
  std::lock_guard guard(mutex_);
  return tokens_.extra;
}

std::uint64_t AccessTokenStore::generation() const {
  std::lock_guard guard(mutex_);
  return tokens_.generation;
}

bool AccessTokenStore::isExpired() const {
  std::lock_guard guard(mutex_);
  return tokens_.state == TokenState::Valid && clock_.now() > tokens_.expiry;
}

bool AccessTokenStore::isUsable() const {
  std::lock_guard guard(mutex_);
  return isUsableLocked();
}

// Changes the state alone: tokens, expiry and generation stay, so a running refresh can still
// store its result.
TokenState AccessTokenStore::exchangeState(TokenState state) {
  std::lock_guard guard(mutex_);
  return std::exchange(tokens_.state, state);
}

TokenState AccessTokenStore::setAuthenticated(const AuthenticationTokens& tokens) {
  std::lock_guard guard(mutex_);
  ++tokens_.generation;
  return storeLocked(tokens);
}

fundamentals::Optional<TokenState> AccessTokenStore::setRefreshed(const AuthenticationTokens& tokens,
                                                                  std::uint64_t generation) {
  std::lock_guard guard(mutex_);
  if (generation != tokens_.generation) return {};
  return storeLocked(tokens);
}

// The caller holds the mutex. The result field of the tokens is not looked at, so only successful
// ones should be passed in.
TokenState AccessTokenStore::storeLocked(const AuthenticationTokens& tokens) {
  tokens_.refreshToken = tokens.refreshToken;
  tokens_.accessToken = tokens.accessToken;
  tokens_.expiry = expiryAfter(clock_.now(), tokens.expiresIn);
  tokens_.authorizationHeader = std::string(kBearerPrefix) + tokens.accessToken;
  tokens_.userId = tokens.userId;
  tokens_.extra = tokens.extra;
  return std::exchange(tokens_.state, TokenState::Valid);
}

TokenState AccessTokenStore::clear() {
  std::lock_guard guard(mutex_);
  // Makes setRefreshed turn away a refresh that began before this logout.
  ++tokens_.generation;
  tokens_.userId = 0;
  tokens_.extra.reset();
  tokens_.accessToken.clear();
  tokens_.refreshToken.clear();
  tokens_.authorizationHeader.clear();
  return std::exchange(tokens_.state, TokenState::NotAvailable);
}

void AccessTokenStore::setUserId(std::uint64_t userId) {
  std::lock_guard guard(mutex_);
  tokens_.userId = userId;
}

bool AccessTokenStore::invalidateIfCurrent(std::string_view authorizationHeader) {
  std::lock_guard guard(mutex_);
  // Of two 401s for the same header, only the first finds the state Valid and gets true. A late
  // 401 for an older header leaves a newer token alone.
  if (tokens_.state != TokenState::Valid || authorizationHeader != tokens_.authorizationHeader) return false;
  tokens_.state = TokenState::Invalid;
  return true;
}

fundamentals::Optional<AccessTokenStore::Expired> AccessTokenStore::invalidateIfExpired() {
  std::lock_guard guard(mutex_);
  const TimePoint now = clock_.now();
  if (tokens_.state != TokenState::Valid || !(now > tokens_.expiry)) return {};
  tokens_.state = TokenState::Invalid;
  return Expired{now, tokens_.expiry};
}

fundamentals::Optional<std::string> AccessTokenStore::authorizationValue() const {
  std::lock_guard guard(mutex_);
  if (closed_ || !isUsableLocked()) return {};
  return tokens_.authorizationHeader;
}

void AccessTokenStore::close() {
  std::lock_guard guard(mutex_);
  closed_ = true;
}

// The caller holds the mutex, which is not recursive; that is why authorizationValue calls this
// and not isUsable.
bool AccessTokenStore::isUsableLocked() const {
  return tokens_.state == TokenState::Valid && !(clock_.now() > tokens_.expiry);
}

}  // namespace lum::http::internals
