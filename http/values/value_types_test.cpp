#include <fmt/format.h>
#include <gtest/gtest.h>

#include "foundation/fundamentals/optional_formatter.h"
#include "http/values/authentication_tokens.h"
#include "http/values/bytes_per_second.h"

namespace lum::http {
namespace {

TEST(BytesPerSecondTest, Text) {
  EXPECT_EQ(fmt::format("{}", BytesPerSecond{1048576}), "1048576 bytes/s");
  EXPECT_EQ(fmt::format("{}", fundamentals::Optional<BytesPerSecond>(BytesPerSecond{5})), "5 bytes/s");
  EXPECT_EQ(fmt::format("{}", fundamentals::Optional<BytesPerSecond>()), "<NULL>");
}

TEST(AuthenticationTokensTest, DefaultResultIsFailed) {
  const AuthenticationTokens tokens;
  EXPECT_EQ(tokens.result, AuthenticationTokens::Result::Failed);
  EXPECT_EQ(static_cast<int>(tokens.result), 2);
  EXPECT_EQ(tokens.userId, 0u);
  EXPECT_EQ(tokens.expiresIn, 0);
  EXPECT_FALSE(tokens.extra.hasValue());
}

}  // namespace
}  // namespace lum::http
