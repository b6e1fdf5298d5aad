#include "http/throttling/internal/retry_after_generator.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace lum::http::internals {
namespace {

using std::chrono::seconds;

std::vector<seconds> draw(RetryAfterGenerator& generator, int count) {
  std::vector<seconds> values;
  for (int i = 0; i < count; ++i) values.push_back(generator());
  return values;
}

TEST(RandomRetryAfterGeneratorTest, DrawsFromTheClosedRange) {
  auto generator = createRandomRetryAfterGenerator(seconds(30), seconds(60));
  std::set<seconds> seen;
  for (const seconds value : draw(generator, 5000)) {
    ASSERT_GE(value, seconds(30));
    ASSERT_LE(value, seconds(60));
    seen.insert(value);
  }
  // 31 equally likely values: missing one in 5000 draws would take a broken distribution.
  EXPECT_EQ(seen.size(), 31u);
}

TEST(RandomRetryAfterGeneratorTest, ARangeOfOneValueAlwaysGivesIt) {
  auto generator = createRandomRetryAfterGenerator(seconds(42), seconds(42));
  for (const seconds value : draw(generator, 20)) EXPECT_EQ(value, seconds(42));
}

TEST(RandomRetryAfterGeneratorTest, ACopyContinuesFromTheCopiedEngineState) {
  auto original = createRandomRetryAfterGenerator(seconds(0), seconds(1000000));
  draw(original, 3);
  auto copy = original;
  EXPECT_EQ(draw(copy, 50), draw(original, 50));
}

TEST(RandomRetryAfterGeneratorTest, EachGeneratorIsSeededAfresh) {
  auto first = createRandomRetryAfterGenerator(seconds(0), seconds(1000000));
  auto second = createRandomRetryAfterGenerator(seconds(0), seconds(1000000));
  EXPECT_NE(draw(first, 50), draw(second, 50));
}

}  // namespace
}  // namespace lum::http::internals
