/*
 * Pins the platform name constants, their exact comparison and the refusal of an empty name.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "foundation/error_handling/traced_error.h"
#include "foundation/fundamentals/supported_platform.h"

namespace lum::fundamentals {
namespace {

TEST(SupportedPlatformTest, DefaultsToUnknownAndComparesByteForByte) {
  EXPECT_EQ(SupportedPlatform().value(), "unknown");
  EXPECT_EQ(SupportedPlatform(), SupportedPlatform(SupportedPlatform::kUnknown));
  EXPECT_EQ(SupportedPlatform("steam"), SupportedPlatform(SupportedPlatform::kSteam));
  // There is no case folding and no trimming: a different capital or a trailing blank makes
  // another platform.
  EXPECT_FALSE(SupportedPlatform("Steam") == SupportedPlatform("steam"));
  EXPECT_FALSE(SupportedPlatform("steam ") == SupportedPlatform("steam"));
  const std::string known[] = {SupportedPlatform::kUnknown, SupportedPlatform::kGeneric,
                               SupportedPlatform::kTest,    SupportedPlatform::kVendry,
                               SupportedPlatform::kXboxOne, SupportedPlatform::kEpic,
                               SupportedPlatform::kSteam};
  // The literal texts make a changed constant fail here; comparing the constants with themselves
  // could not.
  EXPECT_EQ(std::vector<std::string>(std::begin(known), std::end(known)),
            (std::vector<std::string>{"unknown", "generic", "test", "vendry", "xboxone", "epic", "steam"}));
}

TEST(SupportedPlatformTest, RejectsAnEmptyName) {
  try {
    SupportedPlatform empty{std::string()};
    // Reached only if the constructor returns; FAIL then ends the test, so a missing exception
    // cannot pass unnoticed.
    FAIL() << "an empty platform was accepted";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "Supported platform value cannot be empty");
  }
}

}  // namespace
}  // namespace lum::fundamentals
