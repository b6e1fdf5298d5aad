// Archived logs beyond the count: the built RADeveveveroru runs in a temporary game folder whose log
// folder holds many archives, and afterwards only the newest up to the count (10 by default) are left,
// numbered as the rotation numbers them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "tests/e2e/child_process.h"
#include "tests/e2e/game_folder.h"
#include "tests/e2e/log_archives.h"

namespace lum::testing {
namespace {

constexpr std::chrono::milliseconds kPassLimit{60000};

struct ArchivesCase {
  std::string name;
  std::size_t archives;
  // How much the log file holds besides its first line; from 5 MB on the pass rotates it.
  std::size_t logFileBytes;
  // Suffix of each archive left, and its first line.
  std::map<std::string, std::string> left;
};

void PrintTo(const ArchivesCase& testCase, std::ostream* stream) { *stream << testCase.name; }

// .0 to .9 holding the archives 0 to 9; after a rotation, the former log file and the archives 0 to 8.
std::map<std::string, std::string> tenArchives(bool afterARotation) {
  std::map<std::string, std::string> archives;
  for (int number = 0; number < 10; ++number) {
    archives[std::to_string(number)] =
        !afterARotation ? "archive " + std::to_string(number)
        : number == 0   ? std::string("current")
                        : "archive " + std::to_string(number - 1);
  }
  return archives;
}

const ArchivesCase kCases[] = {
    {"AThousandWithoutARotation", 1000, 100, tenArchives(false)},
    {"AThousandAndARotation", 1000, 5 * 1024 * 1024, tenArchives(true)},
    {"TenAndARotation", 10, 5 * 1024 * 1024, tenArchives(true)},
    {"FewerThanTheCount", 3, 100,
     {{"0", "archive 0"}, {"1", "archive 1"}, {"2", "archive 2"}}},
};

class LogArchivesTest : public ::testing::TestWithParam<ArchivesCase> {};

TEST_P(LogArchivesTest, OnlyTheNewestUpToTheCountAreLeftInTheirNumbering) {
  const ArchivesCase& testCase = GetParam();
  TestGameFolder folder(LUM_PRELAUNCHER_BINARY, LUM_FAKE_PROGRAM);
  placeLogArchives(folder, testCase.archives, testCase.logFileBytes);

  ChildProcess prelauncher(folder.prelauncher({"--launcher-skip"}));
  const std::optional<ProcessEnd> end = prelauncher.waitForEnd(kPassLimit);

  ASSERT_TRUE(end.has_value()) << "RADeveveveroru did not end";
  EXPECT_EQ(describe(*end), describe(ProcessEnd::exitCode(0))) << folder.outputText();
  EXPECT_EQ(logArchives(folder), testCase.left);
  EXPECT_NE(folder.logText().find("Skipping ZODazodezar due to commandline options."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogArchivesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace lum::testing
