#include "http/transport/internal/accept_encoding_value.h"

#include <gtest/gtest.h>

namespace lum::http::internals {
namespace {

TEST(AcceptEncodingValueTest, NamesTheAcceptedEncodings) {
  const struct {
    std::uint32_t bits;
    const char* value;
  } cases[] = {{0, "identity"}, {1, "gzip"}, {2, "deflate"}, {3, "gzip, deflate"}, {4, ""}, {6, "deflate"}};
  for (const auto& tested : cases) EXPECT_EQ(acceptEncodingValue(tested.bits), tested.value) << tested.bits;
}

}  // namespace
}  // namespace lum::http::internals
