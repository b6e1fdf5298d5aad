#include "foundation/strings/sensitive_key.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <string>
#include <vector>

namespace lum::fundamentals {
namespace {

TEST(SensitiveKeyTest, RecognisesTheSensitiveNamesInAnyCaseAndNothingElse) {
  struct Case {
    std::string name;
    bool sensitive;
  };
  const std::vector<Case> cases{
      {"authorization", true},
      {"Authorization", true},
      {"REFRESH_TOKEN", true},
      {"access_token", true},
      {"AccessToken", true},
      {"token", true},
      {"_token", true},
      {"hw_token", true},
      {"Email", true},
      {"Client_Secret", true},
      {"client_id", true},
      {"PASSWORD", true},
      {"login", true},
      {"LoginUser", true},
      {"user_id_token", true},
      {"code", true},
      {"login_token", true},
      {"secret", false},
      {"", false},
      {"tokens", false},
      {"Content-Type", false},
      {"authorization ", false},
      {"bearer", false},
      {"page", false},
  };
  for (const Case& testCase : cases) {
    EXPECT_EQ(isSensitiveKey(testCase.name), testCase.sensitive) << testCase.name;
  }
}

TEST(SensitiveKeyTest, UpperCaseNamesStaySensitiveUnderATurkishDefaultLocale) {
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
  // Under this locale "I" lowers to a dotless i, so locale-based folding would miss these names.
  ASSERT_EQ(QLocale().toLower(QStringLiteral("AUTHORIZATION")), QString::fromUtf8("authorızatıon"));

  const bool authorization = isSensitiveKey("AUTHORIZATION");
  const bool clientId = isSensitiveKey("CLIENT_ID");
  const bool login = isSensitiveKey("LOGIN");
  QLocale::setDefault(previous);

  EXPECT_TRUE(authorization);
  EXPECT_TRUE(clientId);
  EXPECT_TRUE(login);
}

}  // namespace
}  // namespace lum::fundamentals
