/*
 * Runs whole bodies through maskedBodyText and compares the complete result, so both the masked
 * values and the untouched layout around them are checked.
 */
#include "http/values/internal/body_masking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lum::http {
namespace {

struct Case {
  const char* description;
  std::string contentType;  // empty: no "Content-Type" header
  std::string body;
  std::string expected;
};

TEST(BodyMaskingTest, MasksTheValuesOfSensitiveFieldsInFormAndJsonBodies) {
  // How much of a value stays visible depends on its length: "abcd" keeps one character at each
  // end, "hunter22" two and the 16 characters of "abcdefghijklmnop" four. An empty value becomes
  // "...", so the output does not show that it was empty. Quotes around a JSON string are not
  // counted, but the braces of a masked object are: {"a":"b"} becomes {"..."}.
  const std::vector<Case> cases{
      {"form", "application/x-www-form-urlencoded",
       "grant_type=refresh_token&refresh_token=abcdefghijkl&client_id=0123456789&scope=all",
       "grant_type=refresh_token&refresh_token=ab...kl&client_id=01...89&scope=all"},
      {"form with an encoded name, empty pairs and a bare name",
       "Application/X-WWW-Form-Urlencoded; charset=utf-8",
       "pass%77ord=hunter22&&flag&token=", "pass%77ord=hu...22&&flag&token=..."},
      {"json", "application/json; charset=utf-8",
       R"({"username": "joe", "password": "hunter22", "nested": {"Access_Token": "abcdefghijklmnop", "n": 1}})",
       R"({"username": "joe", "password": "hu...22", "nested": {"Access_Token": "abcd...mnop", "n": 1}})"},
      {"json values that are no strings", "application/json",
       R"({"code":123456,"token":{"a":"b"},"list":["token","x"]})",
       R"({"code":1...6,"token":{"..."},"list":["token","x"]})"},
      {"json name with an escape", "application/json", R"({"pass\u0077ord":"hunter22"})",
       R"({"pass\u0077ord":"hu...22"})"},
      {"json array of objects", "application/vnd.api+json", R"([{"email":"someone@example.com"}])",
       R"([{"email":"some....com"}])"},
      {"json with an escaped quote inside a value", "application/json",
       R"({"note":"say \"token\": no","code":"abcd"})", R"({"note":"say \"token\": no","code":"a...d"})"},
      {"unterminated json shows no more than the ends", "application/json", R"({"password": "abc)",
       R"({"password": "...c)"},
      {"json without a content type", "", "  {\"token\":\"abcd\"}", "  {\"token\":\"a...d\"}"},
      {"form without a content type", "", "token=abcdefgh&page=2", "token=ab...gh&page=2"},
      {"plain text is shown as it is", "text/plain", "token=abcdefgh", "token=abcdefgh"},
      {"text with white space and no content type is not a form", "", "token = abcdefgh", "token = abcdefgh"},
  };
  for (const Case& testCase : cases) {
    HeaderMap headers;
    // The name is in lower case here while maskedBodyText asks for "Content-Type", so these cases
    // also depend on a lookup that ignores case.
    if (!testCase.contentType.empty()) headers.add("content-type", testCase.contentType);
    EXPECT_EQ(maskedBodyText(QByteArray::fromStdString(testCase.body), headers), testCase.expected)
        << testCase.description;
  }
}

}  // namespace
}  // namespace lum::http
