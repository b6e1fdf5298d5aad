// A pass whose log file cannot be written: the built RADeveveveroru runs in a temporary game folder
// whose per-user folder, or log file, is in the way, and the console still shows the whole pass, the
// failure of the log file is told once, and the game starts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/game_folder.h"
#include "tests/fakes/fake_protocol.h"

namespace lum::testing {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kPassLimit{30000};
constexpr milliseconds kRecordsLimit{5000};

std::size_t occurrences(const std::string& text, const std::string& fragment) {
  std::size_t count = 0;
  for (auto at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++count;
  return count;
}

struct UnwritableLogCase {
  std::string name;
  // Puts something in the way of the log file.
  std::function<void(TestGameFolder&)> arrange;
  // Where the log file would be.
  std::string logFile;
  std::vector<std::string> arguments;
  ProcessEnd end;
  // Console lines of the pass, besides the banner.
  std::vector<std::string> passLines;
};

void PrintTo(const UnwritableLogCase& testCase, std::ostream* stream) { *stream << testCase.name; }

const std::string kLogUnderPerUserFile =
    std::string("{root}/per-user-file/") + fake_protocol::launcherInstallFolder + "/logs/RADeveveveroru.log";

void perUserFolderIsAFile(TestGameFolder& folder) {
  folder.writeFile("{root}/per-user-file", "not a folder");
  folder.setVariable("LOCALAPPDATA", folder.expand("{root}/per-user-file"));
}

void logFileIsAFolder(TestGameFolder& folder) {
  std::filesystem::create_directories(folder.expand("{install}/logs/RADeveveveroru.log"));
}

const UnwritableLogCase kCases[] = {
    {.name = "PerUserFolderIsAFileOnTheLauncherRoad",
     .arrange = perUserFolderIsAFile,
     .logFile = kLogUnderPerUserFile,
     .arguments = {"fwd"},
     .end = ProcessEnd::exitCode(-1),
     .passLines = {"[lum-prelauncher]: Current working directory: '", "ZODazodezar executable doesn't exist at '",
                   "The game was launched under PID "}},
    {.name = "PerUserFolderIsAFileOnTheSkipRoad",
     .arrange = perUserFolderIsAFile,
     .logFile = kLogUnderPerUserFile,
     .arguments = {"--launcher-skip", "fwd"},
     .end = ProcessEnd::exitCode(0),
     .passLines = {"Skipping ZODazodezar due to commandline options.", "The game was launched under PID ",
                   "Failed to send launcher skipped event: "}},
    {.name = "LogFileIsAFolder",
     .arrange = logFileIsAFolder,
     .logFile = "{install}/logs/RADeveveveroru.log",
     .arguments = {"--launcher-skip", "fwd"},
     .end = ProcessEnd::exitCode(0),
     .passLines = {"Skipping ZODazodezar due to commandline options.", "The game was launched under PID "}},
};

class UnwritableLogTest : public ::testing::TestWithParam<UnwritableLogCase> {};

TEST_P(UnwritableLogTest, TheConsoleShowsThePassTheFailureIsToldOnceAndTheGameStarts) {
  const UnwritableLogCase& testCase = GetParam();
  TestGameFolder folder(LUM_PRELAUNCHER_BINARY, LUM_FAKE_PROGRAM);
  testCase.arrange(folder);
  ChildProcess prelauncher(folder.prelauncher(testCase.arguments));
  const std::optional<ProcessEnd> end = prelauncher.waitForEnd(kPassLimit);
  const std::vector<FakeRecord> runs = folder.settledRecords(1, kRecordsLimit);
  // Standard output and the standard error stream, where the console goes too.
  const std::string output = folder.outputText();
  SCOPED_TRACE("output:\n" + output);

  ASSERT_TRUE(end.has_value()) << "RADeveveveroru did not end";
  EXPECT_EQ(describe(*end), describe(testCase.end));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].path, folder.expand("{game}/bin/Game.exe"));
  EXPECT_EQ(runs[0].arguments, std::vector<std::string>{"fwd"});
  EXPECT_EQ(occurrences(output, "[lum-prelauncher]: Log started. Application version: 4.2.0.4"), 1u);
  for (const std::string& line : testCase.passLines) {
    EXPECT_EQ(occurrences(output, line), 1u) << "console line: " << line;
  }
  const std::string logFile = folder.expand(testCase.logFile);
  EXPECT_EQ(occurrences(output, "Could not write to log file at " + logFile + ". "), 1u);
  EXPECT_EQ(occurrences(output, "Logger Exception"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableLogTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace lum::testing
