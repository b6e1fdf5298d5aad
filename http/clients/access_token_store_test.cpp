/*
 * Stores tokens with lifetimes from the smallest to the largest 64-bit number and checks that the
 * expiry neither overflows nor lands on the wrong side of now. It runs on the real steady clock,
 * so the checks compare against readings taken before and after storing instead of exact times.
 */
#include "http/clients/access_token_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

namespace lum::http::internals {
namespace {

using TimePoint = AccessTokenStore::TimePoint;

AuthenticationTokens tokensLasting(std::int64_t expiresIn) {
  AuthenticationTokens tokens;
  tokens.result = AuthenticationTokens::Result::Success;
  tokens.accessToken = "access";
  tokens.refreshToken = "refresh";
  tokens.expiresIn = expiresIn;
  return tokens;
}

TEST(AccessTokenStoreTest, TheExpiryOfAnyLifetimeStaysWithinTheClock) {
  struct Case {
    std::int64_t expiresIn;
    bool expired;
    // True when the expiry is expected to be exactly the clock's maximum and not a sum that
    // wrapped around.
    bool farFuture;
  };
  // Lifetimes above about 9.2e9 s do not fit the clock's nanoseconds once added to now.
  const Case cases[] = {
      {std::numeric_limits<std::int64_t>::max(), false, true},
      {10'000'000'000, false, true},
      {9'300'000'000, false, true},
      {3600, false, false},
      {0, true, false},
      {-1, true, false},
      {-10'000'000'000, true, false},
      {std::numeric_limits<std::int64_t>::min(), true, false},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.expiresIn);
    AccessTokenStore store(fundamentals::defaultSteadyClock);
    // Read before storing, so that a lifetime above 0 must give a strictly later expiry.
    const TimePoint before = fundamentals::defaultSteadyClock.now();

    store.setAuthenticated(tokensLasting(testCase.expiresIn));

    EXPECT_EQ(store.isExpired(), testCase.expired);
    // Storing makes the state Valid, and then usable and expired are exact opposites.
    EXPECT_EQ(store.isUsable(), !testCase.expired);
    EXPECT_EQ(store.authorizationValue().hasValue(), !testCase.expired);
    const TimePoint expiry = store.tokens().expiry;
    EXPECT_EQ(expiry == TimePoint::max(), testCase.farFuture);
    if (testCase.expired) {
      EXPECT_LE(expiry, fundamentals::defaultSteadyClock.now());
    } else {
      EXPECT_GT(expiry, before);
    }
  }
}

}  // namespace
}  // namespace lum::http::internals
