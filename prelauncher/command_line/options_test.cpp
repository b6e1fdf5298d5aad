#include "prelauncher/command_line/options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "prelauncher/command_line/command_line_option.h"
#include "tests/support/log_capture.h"

namespace lum::prelauncher_application {
namespace {

struct Case {
  const char* name;
  QStringList arguments;
  bool launcherSkip;
  bool launcherVerify;
  bool crashException;
  bool crashSignal;
  // nullptr when no fallback is expected.
  const char* fallback;
  QStringList forwarded;
  bool parsedWithoutIssues;
};

void PrintTo(const Case& testCase, std::ostream* out) { *out << testCase.name; }

class ParseOptionsTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParseOptionsTest, SetsTheOptionsAndForwardsTheRest) {
  const Case& testCase = GetParam();
  testing::LogCapture capture;
  const Options options = parseOptions(testCase.arguments);

  EXPECT_EQ(options.launcherSkip, testCase.launcherSkip);
  EXPECT_EQ(options.launcherVerify, testCase.launcherVerify);
  EXPECT_EQ(options.crashException, testCase.crashException);
  EXPECT_EQ(options.crashSignal, testCase.crashSignal);
  ASSERT_EQ(options.fallback.hasValue(), testCase.fallback != nullptr);
  if (testCase.fallback) {
    EXPECT_EQ(options.fallback.value(), QString::fromUtf8(testCase.fallback));
  }
  EXPECT_EQ(options.forwardedArguments, testCase.forwarded);
  EXPECT_TRUE(capture.contains(std::string("Parsed Prelauncher options without issues: ") +
                               (testCase.parsedWithoutIssues ? "true." : "false.")));
}

const QString kProgram = QStringLiteral("/opt/game/RADeveveveroru");

const Case kCases[] = {
    {"OnlyTheProgram",
     {QStringLiteral("C:/Games/RADeveveveroru.exe")},
     false,
     false,
     false,
     false,
     nullptr,
     {},
     true},
    {"ProgramWithoutExeIsDroppedToo", {kProgram}, false, false, false, false, nullptr, {}, true},
    {"UnknownOptionAndWordAreForwardedInOrder",
     {QStringLiteral("C:/GAMES/RADEVEVEVERORU.EXE"), "--launcher-skip", "-foo", "bar"},
     true,
     false,
     false,
     false,
     nullptr,
     {"-foo", "bar"},
     false},
    {"FallbackAsOneArgument",
     {kProgram, "--launcher-fallback=ultimate"},
     false,
     false,
     false,
     false,
     "ultimate",
     {},
     true},
    {"FallbackAsTwoArgumentsConsumesTheValue",
     {kProgram, "--launcher-fallback", "ultimate", "game-arg"},
     false,
     false,
     false,
     false,
     "ultimate",
     {"game-arg"},
     true},
    {"LastFallbackWins",
     {kProgram, "--launcher-fallback=first", "--launcher-fallback", "second"},
     false,
     false,
     false,
     false,
     "second",
     {},
     true},
    {"FallbackWithoutValueIsAParseError",
     {kProgram, "--launcher-fallback"},
     false,
     false,
     false,
     false,
     "",
     {},
     false},
    {"FallbackTakesAnOptionAsItsValue",
     {kProgram, "--launcher-fallback", "--launcher-skip"},
     false,
     false,
     false,
     false,
     "--launcher-skip",
     {},
     true},
    {"OptionWithTheSamePrefixIsForwarded",
     {kProgram, "--launcher-skip", "--launcher-skipintro"},
     true,
     false,
     false,
     false,
     nullptr,
     {"--launcher-skipintro"},
     false},
    {"UnknownOptionAloneIsForwarded",
     {kProgram, "--launcher-skipintro"},
     false,
     false,
     false,
     false,
     nullptr,
     {"--launcher-skipintro"},
     false},
    {"OtherCapitalsAreNotRecognised",
     {kProgram, "--Launcher-Skip"},
     false,
     false,
     false,
     false,
     nullptr,
     {"--Launcher-Skip"},
     false},
    {"FlagWithAValueCountsAndIsRemoved",
     {kProgram, "--launcher-skip=yes"},
     true,
     false,
     false,
     false,
     nullptr,
     {},
     false},
    {"CrashOptions",
     {kProgram, "--launcher-crash-exception", "--launcher-crash-signal", "--launcher-verify"},
     false,
     true,
     true,
     true,
     nullptr,
     {},
     true},
    {"ArgumentsAfterADoubleDashArePositional",
     {kProgram, "--launcher-verify", "--", "x", "--launcher-verify", "--launcher-verifyx", "--launcher-skip"},
     false,
     true,
     false,
     false,
     nullptr,
     {"--", "x", "--launcher-verifyx", "--launcher-skip"},
     true},
};

INSTANTIATE_TEST_SUITE_P(ArgumentLists, ParseOptionsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

TEST(ParseOptions, EmptyListGivesTheDefaultsAndLogsOnlyTheArguments) {
  testing::LogCapture capture;
  const Options options = parseOptions({});
  EXPECT_FALSE(options.launcherSkip || options.launcherVerify || options.crashException ||
               options.crashSignal);
  EXPECT_FALSE(options.fallback.hasValue());
  EXPECT_TRUE(options.forwardedArguments.isEmpty());
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_TRUE(capture.contains("Processing commandline arguments: ''."));
}

TEST(ParseOptions, LogsTheArgumentListsWithSecretsMasked) {
  testing::LogCapture capture;
  parseOptions({kProgram, "--launcher-skip", "--access_token=verysecretvalue1", "--password", "hunter22"});
  EXPECT_TRUE(
      capture.contains("Processing commandline arguments: '/opt/game/RADeveveveroru', '--launcher-skip', "
                       "'--access_token=very...lue1', '--password', 'hu...22'."));
  EXPECT_TRUE(capture.contains("Unknown arguments: '--access_token=very...lue1', '--password', 'hu...22'."));
  EXPECT_FALSE(capture.contains("verysecretvalue1"));
  EXPECT_FALSE(capture.contains("hunter22"));
}

TEST(RemoveKnownOptions, ValueOptionAtTheEndRemovesOnlyItself) {
  QStringList arguments{"a", "--launcher-fallback"};
  removeKnownOptions(arguments, {"launcher-fallback"});
  EXPECT_EQ(arguments, QStringList{"a"});
}

TEST(MakeCommandLineOption, JoinsNameAndValueLeavingPercentMarkersAlone) {
  EXPECT_EQ(prelauncher::makeCommandLineOption("launcher-game-directory", "C:/Games/My Game"),
            "--launcher-game-directory=C:/Games/My Game");
  EXPECT_EQ(prelauncher::makeCommandLineOption("name-%1", "%1 %2 %3"), "--name-%1=%1 %2 %3");
  EXPECT_EQ(prelauncher::makeCommandLineOption("launcher-fallback", ""), "--launcher-fallback=");
}

}  // namespace
}  // namespace lum::prelauncher_application
