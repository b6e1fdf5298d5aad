#include "foundation/json/json_file.h"

#include <Poco/Logger.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "tests/support/log_capture.h"

namespace lum::json {
namespace {

// Members are initialised in declaration order, so root_ has to stay above capture_.
class JsonFileTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = directory_.filePath(QString::fromStdString(name)).toStdString();
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the caller opens the path.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  QTemporaryDir directory_;
  // LogCapture reaches only loggers made below an existing root.
  Poco::Logger& root_ = Poco::Logger::root();
  lum::testing::LogCapture capture_;
};

TEST_F(JsonFileTest, ReadsAnObjectFromAFile) {
  JsonFile file;
  ASSERT_TRUE(file.read(write("settings.json", R"({"gameId": 42, "editions": [{"key": "deluxe"}]})")));
  ASSERT_FALSE(file.object().isNull());
  EXPECT_EQ(file.object()->getValue<int>("gameId"), 42);
  EXPECT_TRUE(hasEditions(*file.object()));
  EXPECT_TRUE(capture_.texts().empty());

  // Copies share the object.
  JsonFile copy = file;
  // Goes through the copy's pointer to the one shared object, so the original sees the new member.
  copy.object()->set("added", true);
  EXPECT_TRUE(file.object()->has("added"));
}

TEST_F(JsonFileTest, AnEmptyFileReadsAsAnEmptyObject) {
  JsonFile file;
  ASSERT_TRUE(file.read(write("empty.json", "")));
  ASSERT_FALSE(file.object().isNull());
  EXPECT_EQ(file.object()->size(), 0u);
  EXPECT_FALSE(hasEditions(*file.object()));
}

TEST_F(JsonFileTest, AFileThatCannotBeOpenedIsAReadError) {
  JsonFile file;
  const std::string path = directory_.filePath("missing.json").toStdString();
  EXPECT_FALSE(file.read(path));
  EXPECT_TRUE(file.object().isNull());
  ASSERT_EQ(capture_.lines().size(), 1u);
  EXPECT_EQ(capture_.lines()[0].priority, Poco::Message::PRIO_ERROR);
  EXPECT_TRUE(capture_.contains("]: Failed to read the content of file '" + path +
                                "'. It was expected to contain JSON. Exception: "));
  EXPECT_TRUE(capture_.contains(", code="));
}

TEST_F(JsonFileTest, AFileThatHoldsNoObjectIsAParseErrorAndKeepsTheHeldObject) {
  JsonFile file;
  ASSERT_TRUE(file.parse(R"({"kept": 1})"));
  struct Case {
    const char* name;
    std::string content;
  };
  // The first two are valid JSON but not objects; the third ends before its value.
  const Case cases[] = {{"array", "[1, 2, 3]"}, {"number", "7"}, {"broken", "{\"a\": "}};
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Without this the second case would find two lines and the count below would fail.
    capture_.clear();
    const std::string path = write(testCase.name, testCase.content);
    EXPECT_FALSE(file.read(path));
    EXPECT_TRUE(file.object()->has("kept"));
    ASSERT_EQ(capture_.lines().size(), 1u);
    EXPECT_EQ(capture_.lines()[0].priority, Poco::Message::PRIO_ERROR);
    EXPECT_TRUE(capture_.contains("]: Failed to parse following JSON from file '" + path +
                                  "': " + testCase.content + ". Exception: "));
  }
}

TEST_F(JsonFileTest, ErrorLinesShowOnlyABoundedPrefixOfTheInput) {
  // A long unparsable input, with a two-byte character straddling the cut.
  std::string content = "[" + std::string(internals::kLoggedInputLimit - 2, 'a') + "\xC3\xA9" +
                        std::string(100000, 'b') + "TAIL";
  JsonFile file;
  EXPECT_FALSE(file.read(write("long.json", content)));
  EXPECT_FALSE(file.parse(content));
  const std::string shown = "[" + std::string(internals::kLoggedInputLimit - 2, 'a') + "...";
  ASSERT_EQ(capture_.lines().size(), 2u);
  for (const auto& line : capture_.lines()) {
    EXPECT_NE(line.text.find(shown), std::string::npos);
    EXPECT_EQ(line.text.find("TAIL"), std::string::npos);
    EXPECT_LT(line.text.size(), internals::kLoggedInputLimit + 400);
  }
}

TEST_F(JsonFileTest, ParseObjectGivesACopyOrNothing) {
  const auto object = parseObject(R"({"platform": "steam"})");
  ASSERT_TRUE(object.hasValue());
  EXPECT_EQ(object.value().getValue<std::string>("platform"), "steam");
  EXPECT_TRUE(capture_.texts().empty());

  EXPECT_FALSE(parseObject("{").hasValue());
  ASSERT_EQ(capture_.lines().size(), 1u);
  EXPECT_EQ(capture_.lines()[0].priority, Poco::Message::PRIO_ERROR);
  EXPECT_TRUE(capture_.contains("]: Reading generic JSON buffer failed. Buffer: { Exception: "));
  // An empty array parses, but it is no object.
  EXPECT_FALSE(parseObject("[]").hasValue());
}

}  // namespace
}  // namespace lum::json
