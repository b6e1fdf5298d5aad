#include "foundation/environment/environment_type.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <string>

#include "tests/support/log_capture.h"

namespace lum::environment {
namespace {

struct TypeCase {
  // Becomes the last part of the generated test's name, so it has to be unique and made of
  // characters GoogleTest accepts there.
  const char* name;
  const char* content;  // nullptr: no file
  EnvironmentType expected;
  // The two rows that report an exception end at "Exception: " and so do not fix the wording that
  // follows it.
  const char* line;  // the one expected line, nullptr for none
};

// A missing file, a missing key, an empty string and null all keep the current type silently; a
// name that is not recognised, or a root that is not an object, keeps it with one log line. The
// "code: 3" is the number of production, the current type passed in.
const TypeCase kCases[] = {
    {"NoFile", nullptr, EnvironmentType::production, nullptr},
    {"NoKey", R"({"loggingLevel": 7})", EnvironmentType::production, nullptr},
    {"Empty", R"({"environmentType": ""})", EnvironmentType::production, nullptr},
    {"Null", R"({"environmentType": null})", EnvironmentType::production, nullptr},
    {"Production", R"({"environmentType": "production"})", EnvironmentType::production, nullptr},
    {"Preproduction", R"({"environmentType": "preproduction"})", EnvironmentType::preproduction, nullptr},
    {"Development", R"({"environmentType": "development"})", EnvironmentType::development, nullptr},
    {"Test", R"({"environmentType": "test"})", EnvironmentType::test, nullptr},
    {"Unknown", R"({"environmentType": "staging"})", EnvironmentType::production,
     "Unknown environment type: staging. Using default instead (code: 3)."},
    {"CaseMatters", R"({"environmentType": "Test"})", EnvironmentType::production,
     "Unknown environment type: Test. Using default instead (code: 3)."},
    {"NotJson", R"({"environmentType": )", EnvironmentType::production,
     "Failed to initialise environment settings Exception: "},
    {"ArrayRoot", R"(["test"])", EnvironmentType::production,
     "Failed to initialise environment settings Exception: "},
};

class EnvironmentTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(EnvironmentTypeTest, ReadsTheTypeFromTheFile) {
  const TypeCase& testCase = GetParam();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.filePath("environment.json").toStdString();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  if (testCase.content != nullptr) std::ofstream(path) << testCase.content;

  lum::testing::LogCapture capture;
  EXPECT_EQ(
      internals::loadEnvironmentType(fundamentals::Optional<std::string>(path), EnvironmentType::production),
      testCase.expected);

  if (testCase.line == nullptr) {
    EXPECT_TRUE(capture.lines().empty()) << ::testing::PrintToString(capture.texts());
  } else {
    // Has to be an ASSERT: with no captured line, the call to front() below would read from an
    // empty container.
    ASSERT_EQ(capture.lines().size(), 1u) << ::testing::PrintToString(capture.texts());
    EXPECT_TRUE(capture.contains(testCase.line)) << capture.texts().front();
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, EnvironmentTypeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EnvironmentTypeLoadTest, AnUnknownTypeKeepsTheCurrentOneAndReportsIt) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.filePath("environment.json").toStdString();
  // A number instead of a string is treated like an unknown name and appears in the message as its
  // text, "5".
  std::ofstream(path) << R"({"environmentType": 5})";

  lum::testing::LogCapture capture;
  EXPECT_EQ(
      internals::loadEnvironmentType(fundamentals::Optional<std::string>(path), EnvironmentType::development),
      EnvironmentType::development);
  EXPECT_TRUE(capture.contains("Unknown environment type: 5. Using default instead (code: 1)."));
  // The empty Optional stands for an unknown path, so the given type comes back unchanged.
  EXPECT_EQ(internals::loadEnvironmentType({}, EnvironmentType::test), EnvironmentType::test);
}

TEST(EnvironmentTypeFormatTest, PrintedAsItsNumberWithoutNames) {
  EXPECT_EQ(fmt::format("{}", EnvironmentType::production), "3");
  EXPECT_EQ(fmt::format("{:r}", EnvironmentType::production), "3");
  EXPECT_EQ(fmt::format("{} {}", EnvironmentType::test, EnvironmentType::preproduction), "0 2");
  for (const char* format : {"{:n}", "{:f}", "{:d}"}) {
    EXPECT_THROW(static_cast<void>(fmt::format(fmt::runtime(format), EnvironmentType::production)),
                 fmt::format_error)
        << format;
  }
  try {
    static_cast<void>(fmt::format(fmt::runtime("{:q}"), EnvironmentType::production));
    ADD_FAILURE() << "{:q} accepted";
  } catch (const fmt::format_error& error) {
    EXPECT_STREQ(error.what(), "Unknown enum format specifier");
  }
}

TEST(EnvironmentTypeLoadTest, AFileOverTheLimitIsNotRead) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.filePath("environment.json").toStdString();
  std::string content = R"({"environmentType": "test"})";
  content.resize(16 * 1024 * 1024 + 1, ' ');
  std::ofstream(path, std::ios::binary) << content;

  lum::testing::LogCapture capture;
  EXPECT_EQ(internals::loadEnvironmentType(fundamentals::Optional<std::string>(path), EnvironmentType::production),
            EnvironmentType::production);
  ASSERT_EQ(capture.lines().size(), 1u) << ::testing::PrintToString(capture.texts());
  EXPECT_EQ(capture.lines().front().priority, Poco::Message::PRIO_ERROR);
  EXPECT_TRUE(capture.contains("Could not open storage file " + path +
                               " for parsing. The file holds 16777217 bytes, more than the 16777216 bytes "
                               "allowed."))
      << capture.texts().front();

  content.resize(16 * 1024 * 1024);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  EXPECT_EQ(internals::loadEnvironmentType(fundamentals::Optional<std::string>(path), EnvironmentType::production),
            EnvironmentType::test);
}

}  // namespace
}  // namespace lum::environment
