#include "foundation/environment/client_config.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/log_capture.h"

namespace lum::environment {
namespace {

// One row of the table: the file's content, the default passed in, and what must come back.
struct FlagCase {
  const char* name;
  const char* content;  // nullptr: no file
  bool defaultValue;
  bool expected;
  const char* warning;  // the expected warning, nullptr for none; "{path}" stands for the file
};

// Where the default should win, "KeyAbsent" and "KeyAbsentKeepsTrueDefault" use opposite defaults,
// so a reader that returned a constant would fail one of them.
const FlagCase kCases[] = {
    {"True", R"({"useReadAllWhenUnlimited": true})", false, true, nullptr},
    {"False", R"({"useReadAllWhenUnlimited": false})", true, false, nullptr},
    {"TextConverted", R"({"useReadAllWhenUnlimited": "true"})", false, true, nullptr},
    {"KeyAbsent", R"({"other": true})", false, false, nullptr},
    {"KeyAbsentKeepsTrueDefault", R"({"other": false})", true, true, nullptr},
    {"FileAbsent", nullptr, false, false, nullptr},
    {"Null", R"({"useReadAllWhenUnlimited": null})", false, false,
     "Could not read useReadAllWhenUnlimited from: '{path}'. Exception: "},
};

class ClientConfigFlagTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(ClientConfigFlagTest, ReadsTheFlag) {
  const FlagCase& testCase = GetParam();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.filePath("config.json").toStdString();
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // flag is read.
  if (testCase.content != nullptr) std::ofstream(path) << testCase.content;

  lum::testing::LogCapture capture;
  EXPECT_EQ(internals::readClientConfigFlag(fundamentals::Optional<std::string>(path),
                                            "useReadAllWhenUnlimited", testCase.defaultValue),
            testCase.expected);
  // Rows without a warning demand complete silence, not merely the absence of a certain text.
  if (testCase.warning == nullptr) {
    EXPECT_TRUE(capture.lines().empty()) << ::testing::PrintToString(capture.texts());
  } else {
    std::string warning = testCase.warning;
    // The 6 is the length of "{path}". A warning text without that mark would make replace throw,
    // so each such row must contain it.
    warning.replace(warning.find("{path}"), 6, path);
    ASSERT_EQ(capture.lines().size(), 1u) << ::testing::PrintToString(capture.texts());
    EXPECT_EQ(capture.lines().front().priority, Poco::Message::PRIO_WARNING);
    EXPECT_TRUE(capture.contains(warning)) << capture.texts().front();
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ClientConfigFlagTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rewrites the same path between two reads. Each default is the opposite of the stored flag, so
// neither result can come from the default.
TEST(ClientConfigFlagReadTest, ReadsTheFileAfreshOnEveryCall) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const auto path = fundamentals::Optional<std::string>(folder.filePath("config.json").toStdString());
  std::ofstream(path.value()) << R"({"flag": true})";
  EXPECT_TRUE(internals::readClientConfigFlag(path, "flag", false));
  std::ofstream(path.value()) << R"({"flag": false})";
  EXPECT_FALSE(internals::readClientConfigFlag(path, "flag", true));
}

// The default is true here, so the result differs from a plain false, and the parse failure must
// also leave its log line.
TEST(ClientConfigFlagReadTest, UnparsableFileGivesTheDefault) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const auto path = fundamentals::Optional<std::string>(folder.filePath("config.json").toStdString());
  std::ofstream(path.value()) << "{not json";
  lum::testing::LogCapture capture;
  EXPECT_TRUE(internals::readClientConfigFlag(path, "flag", true));
  EXPECT_TRUE(capture.contains("Failed to parse following JSON from file"));
}

// Valid JSON with white space after it, more than a settings file may hold: refused unread, with its size.
TEST(ClientConfigFlagReadTest, AFileOverTheLimitIsNotRead) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const auto path = fundamentals::Optional<std::string>(folder.filePath("config.json").toStdString());
  constexpr std::size_t kSize = 16 * 1024 * 1024 + 1;
  std::string content = R"({"flag": true})";
  content.resize(kSize, ' ');
  std::ofstream(path.value(), std::ios::binary) << content;

  lum::testing::LogCapture capture;
  EXPECT_FALSE(internals::readClientConfigFlag(path, "flag", false));
  ASSERT_EQ(capture.lines().size(), 1u) << ::testing::PrintToString(capture.texts());
  EXPECT_EQ(capture.lines().front().priority, Poco::Message::PRIO_ERROR);
  EXPECT_TRUE(capture.contains("Failed to read the content of file '" + path.value() +
                               "'. It was expected to contain JSON. Exception: ") &&
              capture.contains("The file holds 16777217 bytes, more than the 16777216 bytes allowed."))
      << capture.texts().front();

  // At the limit the file is read.
  content.resize(kSize - 1);
  std::ofstream(path.value(), std::ios::binary | std::ios::trunc) << content;
  EXPECT_TRUE(internals::readClientConfigFlag(path, "flag", false));
}

}  // namespace
}  // namespace lum::environment
