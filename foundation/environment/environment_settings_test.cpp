/*
 * Feeds small JSON files to loadEnvironmentSettings and compares both the resulting record and the
 * log lines. Each table row holds the file's content, the full expected record and the expected
 * lines in order, so a row fails on a surplus line as well as on a missing one. A separate test
 * covers an unknown path and a folder in the file's place. The process-wide environmentSettings is
 * not called, since it loads only once.
 */
#include "foundation/environment/environment_settings.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"

namespace lum::environment {
namespace {

using ::testing::ElementsAreArray;

// One log line to expect. The text is compared as a beginning, so a row need not spell out details
// that follow it, such as a parser's message.
struct ExpectedLine {
  Poco::Message::Priority priority;
  std::string text;  // the whole message after the front-end's prefix; "{path}" stands for the file
  bool withExceptionSuffix = false;
};

struct SettingsCase {
  const char* name;
  const char* content;  // nullptr: no file
  EnvironmentSettings expected;
  std::vector<ExpectedLine> lines;
};

// Builds an expected record. Mind the order of the three numbers: level, number of files, file
// size; settings(7, 5, 20) means level 7, 5 files of 20 megabytes.
EnvironmentSettings settings(std::uint32_t level, std::uint32_t files, std::uint32_t size,
                             std::vector<ChannelSetting> channels = {},
                             std::map<std::string, std::string> endpoints = {},
                             fundamentals::Optional<std::string> updateChannel = {}, bool split = false) {
  EnvironmentSettings result;
  result.loggingLevel = level;
  result.maxLogFiles = files;
  result.maxLogFileSize = size;
  result.loggingChannels = std::move(channels);
  // Copies the ordered map into the unordered one of the record.
  result.endpoints = {endpoints.begin(), endpoints.end()};
  result.updateChannel = std::move(updateChannel);
  result.splitClientLogs = split;
  return result;
}

// The warning that every readable file without a "loggingChannels" key causes. It must stay above
// kCases, which copies it: objects in one source file are initialised from top to bottom.
const ExpectedLine kNoChannels{Poco::Message::PRIO_WARNING, "Could not read logging channel information.",
                               true};

// Replaces the first "{path}" only; the 6 is its length. Texts without the mark come back
// unchanged.
std::string replacedPath(std::string text, const std::string& path) {
  const auto at = text.find("{path}");
  if (at != std::string::npos) text.replace(at, 6, path);
  return text;
}

// Drops everything up to and including the first "]: ", which is 3 characters long. A text without
// that mark is returned whole.
std::string withoutPrefix(const std::string& text) {
  const auto end = text.find("]: ");
  return end == std::string::npos ? text : text.substr(end + 3);
}

// Rows that are not about channels mostly contain an empty "loggingChannels" array to avoid the
// warning for a missing key. "NoFile" expects 10 log files but "OnlyLevel" expects 5, because a
// file that was read brings its own default for the limits. In "NullUpdateChannelDropsEverything"
// even the valid level 3 is lost and 6 comes back.
const SettingsCase kCases[] = {
    {"NoFile", nullptr, settings(6, 10, 5), {}},
    {"OnlyLevel", R"({"loggingLevel": 7})", settings(7, 5, 5), {kNoChannels}},
    {"ZeroLimits",
     R"({"maxLogFileSize": 0, "maxLogFiles": 0})",
     settings(6, 5, 5),
     {{Poco::Message::PRIO_WARNING,
       "maxLogFileSize read from environment.json (0) is non-positive, defaulting to 5."},
      {Poco::Message::PRIO_WARNING,
       "maxLogFiles read from environment.json (0) is non-positive, defaulting to 5."},
      kNoChannels}},
    {"ChannelsWithDefaultLevel",
     R"({"loggingLevel": 4, "loggingChannels": ["HttpTraffic", {"level": 8, "name": "Timer"}]})",
     settings(4, 5, 5, {{4, "HttpTraffic"}, {8, "Timer"}}),
     {}},
    {"ChannelOfAnotherTypeEndsReading",
     R"({"loggingChannels": ["Timer", 5, "Security"]})",
     settings(6, 5, 5, {{6, "Timer"}}),
     {kNoChannels}},
    {"ChannelObjectWithoutLevelEndsReading",
     R"({"loggingChannels": ["Timer", {"name": "Security"}, "Database"]})",
     settings(6, 5, 5, {{6, "Timer"}}),
     {kNoChannels}},
    {"ChannelsNotAnArray", R"({"loggingChannels": {"name": "Timer"}})", settings(6, 5, 5), {kNoChannels}},
    {"NegativeLevelIsIgnored", R"({"loggingLevel": -1, "loggingChannels": []})", settings(6, 5, 5), {}},
    {"TextsAreConvertedLeniently",
     R"({"loggingLevel": "7", "maxLogFiles": "abc", "maxLogFileSize": 20, "splitClientLogs": true,
         "loggingChannels": []})",
     settings(7, 5, 20, {}, {}, {}, true),
     {}},
    {"Endpoints",
     R"({"endpoints": {"metrics": "metrics.example", "port": 8443}, "loggingChannels": [],
         "updateChannel": "beta"})",
     settings(6, 5, 5, {}, {{"metrics", "metrics.example"}, {"port", "8443"}}, std::string("beta")),
     {}},
    {"EndpointWithoutValueKeepsThoseBefore",
     R"({"endpoints": {"a": "first", "b": null, "c": "never"}, "loggingChannels": []})",
     settings(6, 5, 5, {}, {{"a", "first"}}),
     {{Poco::Message::PRIO_WARNING, "Could not read endpoint override information.", true}}},
    {"EndpointsNotAnObject",
     R"({"endpoints": ["a"], "loggingChannels": []})",
     settings(6, 5, 5),
     {{Poco::Message::PRIO_WARNING, "Could not read endpoint override information.", true}}},
    {"NullUpdateChannelDropsEverything",
     R"({"loggingLevel": 3, "loggingChannels": [], "updateChannel": null})",
     settings(6, 10, 5),
     {{Poco::Message::PRIO_WARNING, "Could not read from '{path}'.", true}}},
    {"NotJson",
     "{\"loggingLevel\": ",
     settings(6, 10, 5),
     {{Poco::Message::PRIO_ERROR, "Failed to parse following JSON from file '{path}'"},
      {Poco::Message::PRIO_ERROR, "Failed to deserialize '{path}'."}}},
};

class EnvironmentSettingsTest : public ::testing::TestWithParam<SettingsCase> {
 protected:
  // Every row runs with a fresh fixture and so with its own folder, which Qt removes afterwards;
  // no row sees another's file.
  QTemporaryDir folder_;
};

TEST_P(EnvironmentSettingsTest, ReadsTheFileIntoTheRecordWithTheListedLines) {
  const SettingsCase& testCase = GetParam();
  ASSERT_TRUE(folder_.isValid());
  const std::string path = folder_.filePath("environment.json").toStdString();
  // The stream is a temporary and closes at once, so the loader finds the complete content. A row
  // without content leaves the path pointing to no file.
  if (testCase.content != nullptr) std::ofstream(path) << testCase.content;

  // Must exist before the load, or the lines would be missed.
  lum::testing::LogCapture capture;
  const EnvironmentSettings loaded =
      internals::loadEnvironmentSettings(fundamentals::Optional<std::string>(path));

  // The record has no equality operator, so its fields are compared one by one; a new field needs
  // its own line here.
  EXPECT_EQ(loaded.loggingLevel, testCase.expected.loggingLevel);
  EXPECT_EQ(loaded.maxLogFiles, testCase.expected.maxLogFiles);
  EXPECT_EQ(loaded.maxLogFileSize, testCase.expected.maxLogFileSize);
  EXPECT_EQ(loaded.splitClientLogs, testCase.expected.splitClientLogs);
  EXPECT_THAT(loaded.loggingChannels, ElementsAreArray(testCase.expected.loggingChannels));
  EXPECT_EQ(loaded.endpoints, testCase.expected.endpoints);
  // An assertion and not an expectation, because value() below is only meaningful when both sides
  // have one.
  ASSERT_EQ(loaded.updateChannel.hasValue(), testCase.expected.updateChannel.hasValue());
  if (loaded.updateChannel.hasValue()) {
    EXPECT_EQ(loaded.updateChannel.value(), testCase.expected.updateChannel.value());
  }

  const auto lines = capture.lines();
  // Stops the test on a different count, since the loop indexes the expected lines by the position
  // of the captured ones.
  ASSERT_EQ(lines.size(), testCase.lines.size()) << ::testing::PrintToString(capture.texts());
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const ExpectedLine& expected = testCase.lines[index];
    const std::string text = withoutPrefix(lines[index].text);
    const std::string start = replacedPath(expected.text, path);
    EXPECT_EQ(lines[index].priority, expected.priority) << text;
    EXPECT_EQ(text.substr(0, start.size()), start);
    if (expected.withExceptionSuffix) {
      // " Exception: " has 12 characters. Only this start of the suffix is checked, not the
      // exception's own text.
      EXPECT_EQ(text.substr(start.size(), 12), " Exception: ") << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, EnvironmentSettingsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both paths are turned away before readRoot runs. Its error lines for a missing file or a folder
// must therefore not appear, which the empty capture proves.
TEST(EnvironmentSettingsLoadTest, UnknownPathAndFolderInPlaceOfTheFileGiveTheDefaultsSilently) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  lum::testing::LogCapture capture;
  for (const auto& path : {fundamentals::Optional<std::string>(),
                           fundamentals::Optional<std::string>(folder.path().toStdString())}) {
    const EnvironmentSettings loaded = internals::loadEnvironmentSettings(path);
    // The value 10 tells the untouched record from one filled from a file, where the fallback
    // would be 5.
    EXPECT_EQ(loaded.maxLogFiles, 10u);
    EXPECT_EQ(loaded.loggingLevel, 6u);
  }
  EXPECT_TRUE(capture.lines().empty()) << ::testing::PrintToString(capture.texts());
}

}  // namespace
}  // namespace lum::environment
