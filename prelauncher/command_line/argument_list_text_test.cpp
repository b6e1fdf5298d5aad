#include "prelauncher/command_line/argument_list_text.h"

#include <gtest/gtest.h>

namespace lum::prelauncher_application {
namespace {

TEST(ArgumentListForLog, QuotesEveryElementAndMasksSensitiveValues) {
  const struct {
    QStringList arguments;
    const char* text;
  } cases[] = {
      {{}, "''"},
      {{"a"}, "'a'"},
      {{"--launcher-skip", "x y", ""}, "'--launcher-skip', 'x y', ''"},
      {{"--token=abcdefgh12345678"}, "'--token=abcd...5678'"},
      {{"-password=secret"}, "'-password=s...t'"},
      {{"--Client_Secret=a=b=c=d"}, "'--Client_Secret=a...d'"},
      {{"--login=ab"}, "'--login=...'"},
      {{"--Authorization", "Bearer abcdefghij", "next"}, "'--Authorization', 'Bear...ghij', 'next'"},
      {{"-email", "a@b.c"}, "'-email', 'a...c'"},
      // A sensitive option without a value is followed by another option, not by its value.
      {{"--code", "--launcher-skip"}, "'--code', '--launcher-skip'"},
      {{"--secret=abc", "token=abc", "---token=abc"}, "'--secret=abc', 'token=abc', '---token=...'"},
      {{"--launcher-session-identifier=0c2f", "--launcher-game-directory=/g"},
       "'--launcher-session-identifier=0c2f', '--launcher-game-directory=/g'"},
      // Windows-style options, as the launcher and installers take them.
      {{"/token=abcdefgh12345678", "/PASSWORD:secret"}, "'/token=abcd...5678', '/PASSWORD:s...t'"},
      {{"/client_secret:a=b:c", "/code=x:y", "/secret:abcd"},
       "'/client_secret:a...c', '/code=...', '/secret:abcd'"},
      {{"/SILENT", "/DIR=/games/x", "/dir:c:", "/token", "abcd"},
       "'/SILENT', '/DIR=/games/x', '/dir:c:', '/token', 'abcd'"},
      {{"//token=abcd", "/g/token:abcd", "token:abcd"}, "'//token=abcd', '/g/token:abcd', 'token:abcd'"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(argumentListForLog(testCase.arguments), testCase.text) << testCase.text;
  }
}

}  // namespace
}  // namespace lum::prelauncher_application
