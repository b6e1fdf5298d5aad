/*
 * Tests Optional's ownership of its value and tryConstruct's handling of constructors that throw.
 * The string tests check which side holds a value after a copy, move or reset, while Tracked
 * counts live objects to show that each of them is also destroyed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/try_construct.h"
#include "tests/support/log_capture.h"

namespace lum::fundamentals {
namespace {

TEST(OptionalTest, MovingOutEmptiesTheSource) {
  Optional<std::string> source(std::string("payload"));
  Optional<std::string> target(std::move(source));
  EXPECT_FALSE(source.hasValue());
  ASSERT_TRUE(target.hasValue());
  EXPECT_EQ(target.value(), "payload");

  Optional<std::string> assigned;
  assigned = std::move(target);
  EXPECT_FALSE(target.hasValue());
  EXPECT_EQ(assigned.value(), "payload");

  Optional<std::string> empty;
  Optional<std::string> fromEmpty(std::move(empty));
  EXPECT_FALSE(empty.hasValue());
  EXPECT_FALSE(fromEmpty.hasValue());
}

// Counts the live instances, so that a value destroyed twice, or never, shows.
struct Tracked {
  // Shared by all instances and kept between tests, so a test sets it to zero before it starts
  // counting.
  static inline int alive = 0;
  int id;
  explicit Tracked(int value) : id(value) { ++alive; }
  Tracked(const Tracked& other) : id(other.id) { ++alive; }
  Tracked(Tracked&& other) noexcept : id(other.id) {
    // Marks the moved-from object, so reading the wrong one shows as -1.
    other.id = -1;
    ++alive;
  }
  // Assignment creates no object, so the count stays as it is.
  Tracked& operator=(const Tracked&) = default;
  Tracked& operator=(Tracked&&) = default;
  ~Tracked() { --alive; }
};

TEST(OptionalTest, EveryHeldValueIsDestroyedExactlyOnce) {
  Tracked::alive = 0;
  {
    // The parameter makes the count 1, the move into the Optional 2, and the parameter's end
    // brings it back to 1.
    Optional<Tracked> first(Tracked(1));
    EXPECT_EQ(Tracked::alive, 1);
    Optional<Tracked> second(std::move(first));  // the source's value is destroyed, not left behind
    EXPECT_EQ(Tracked::alive, 1);
    Optional<Tracked> third(Tracked(3));
    // Two objects are alive before this line. The reset drops 3 and leaves one, the move makes
    // two, and resetting the source leaves one, with id 1.
    third = std::move(second);  // the target's old value goes, the source's moves over
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(third.value().id, 1);
    Optional<Tracked> copy(third);
    copy = third;
    // Self-assignment must be skipped inside operator=: its reset would destroy the only value and
    // clear the flag, leaving nothing to copy back.
    copy = copy;
    EXPECT_EQ(Tracked::alive, 2);
    EXPECT_EQ(copy.value().id, 1);
    third = Optional<Tracked>();  // assigning an empty one empties the target
    EXPECT_FALSE(third.hasValue());
    EXPECT_EQ(Tracked::alive, 1);
    // emplace() destroys the held value before building the new one, so the count goes from 1 to 0
    // and back to 1.
    copy.emplace(9);
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(copy.value().id, 9);
  }
  // Only the one held value is destroyed at the end of the block; the destructors of the empty
  // Optionals do nothing.
  EXPECT_EQ(Tracked::alive, 0);
}

TEST(OptionalTest, CopyKeepsBothAndResetEmpties) {
  Optional<std::string> original(std::string("x"));
  Optional<std::string> copy = original;
  EXPECT_EQ(original.value(), "x");
  EXPECT_EQ(copy.value(), "x");
  copy.reset();
  EXPECT_FALSE(copy.hasValue());
  copy.reset();
  EXPECT_FALSE(copy.hasValue());
}

TEST(OptionalTest, EmptyValueThrowsBadOptionalAccess) {
  const Optional<int> empty;
  try {
    // The result is discarded on purpose; the call matters only for what it throws.
    static_cast<void>(empty.value());
    FAIL() << "value() of an empty Optional returned";
  } catch (const BadOptionalAccess& error) {
    EXPECT_EQ(error.message(), "Optional has no value.");
  }
}

// Offers both kinds of failure, a std::exception and a plain int, because tryConstruct words its
// warning differently for each.
struct ThrowingWidget {
  explicit ThrowingWidget(int kind) {
    if (kind == 1) throw std::runtime_error("widget broke");
    if (kind == 2) throw 42;
  }
};

TEST(TryConstructTest, FailuresBecomeEmptyWithOneWarning) {
  struct Case {
    int kind;
    bool constructed;
    const char* warning;
  };
  const Case cases[] = {
      {0, true, nullptr},
      {1, false, "Failed to construct requested object. widget broke"},
      {2, false, "Failed to construct requested object. An unknown error prevented construction."},
  };
  for (const auto& testCase : cases) {
    // Lives for one row only, so a warning from an earlier row cannot be counted again.
    testing::LogCapture capture;
    const auto result = tryConstruct<ThrowingWidget>(testCase.kind);
    EXPECT_EQ(result.hasValue(), testCase.constructed) << testCase.kind;
    if (testCase.warning == nullptr) {
      EXPECT_TRUE(capture.lines().empty());
    } else {
      ASSERT_EQ(capture.lines().size(), 1u);
      EXPECT_EQ(capture.lines()[0].priority, Poco::Message::PRIO_WARNING);
      EXPECT_TRUE(capture.contains(testCase.warning)) << testCase.warning;
    }
  }
}

}  // namespace
}  // namespace lum::fundamentals
