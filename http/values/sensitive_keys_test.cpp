/*
 * Checks sensitive and ordinary names in encoded and plain form.
 */
#include "http/values/sensitive_keys.h"

#include <gtest/gtest.h>

namespace lum::http {
namespace {

TEST(SensitiveKeysTest, EncodedNamesAreComparedDecoded) {
  EXPECT_TRUE(isSensitiveEncodedKey("%74oken"));
  EXPECT_TRUE(isSensitiveEncodedKey("client%5Fsecret"));
  EXPECT_TRUE(isSensitiveEncodedKey("Password"));
  EXPECT_FALSE(isSensitiveEncodedKey("page"));
  // The plus stands for a space, so "to ken" is compared.
  EXPECT_FALSE(isSensitiveEncodedKey("to+ken"));
}

}  // namespace
}  // namespace lum::http
