/*
 * Checks that versions are ordered numerically, with earlier parts outweighing later ones.
 */
#include <gtest/gtest.h>

#include <compare>

#include "foundation/fundamentals/version.h"

namespace lum::fundamentals {
namespace {

TEST(VersionTest, OrdersPartByPart) {
  struct Case {
    Version left;
    Version right;
    std::strong_ordering expected;
  };
  const Case cases[] = {
      {{4, 2, 0, 4}, {4, 2, 0, 10}, std::strong_ordering::less},
      {{4, 10, 0, 0}, {4, 9, 9, 9}, std::strong_ordering::greater},
      {{4, 2, 1, 0}, {4, 2, 0, 65535}, std::strong_ordering::greater},
      {{5, 0, 0, 0}, {4, 65535, 65535, 65535}, std::strong_ordering::greater},
      {{4, 2, 0, 4}, {4, 2, 0, 4}, std::strong_ordering::equal},
      {{0, 0, 0, 1}, {0, 0, 0, 0}, std::strong_ordering::greater},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.left <=> c.right, c.expected) << fmt::format("{} <=> {}", c.left, c.right);
    // Comparing 0 with an ordering flips it: less becomes greater and equal stays, which is what
    // swapping the operands must give.
    EXPECT_EQ(c.right <=> c.left, 0 <=> (c.left <=> c.right)) << fmt::format("{} <=> {}", c.right, c.left);
  }
  EXPECT_EQ(ownVersion, (Version{4, 2, 0, 4}));
}

}  // namespace
}  // namespace lum::fundamentals
