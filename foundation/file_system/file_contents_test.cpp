/*
 * Checks readFile and readFileStart on real files in a temporary folder: exact bytes, the length
 * limit, missing paths, and names that are not UTF-8. The fixture also captures the log, so that a
 * case can require silence.
 */
#include "foundation/file_system/file_contents.h"

#include <Poco/Logger.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <utility>

#include "foundation/strings/surrogate_escape_codec.h"
#include "tests/support/log_capture.h"

namespace lum::file_system {
namespace {

class ReadFileTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = directory_.path().toStdString() + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test reads it.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  QTemporaryDir directory_;
  // LogCapture reaches only loggers made below an existing root.
  Poco::Logger& root_ = Poco::Logger::root();
  // Has to stay below root_: members are built in order of declaration, and the root logger must
  // exist first.
  lum::testing::LogCapture capture_;
};

TEST_F(ReadFileTest, ReturnsTheBytesAsTheyAre) {
  constexpr char kBytes[] = "{\r\n  \"pid\": 12\0\xFF\r\n}";
  // The explicit length keeps the zero byte in the middle, where a plain C string would end; the -
  // 1 drops the terminating zero.
  const std::string content(kBytes, sizeof(kBytes) - 1);
  const auto text = readFile(write("lock", content));
  ASSERT_TRUE(text.hasValue());
  EXPECT_EQ(text.value(), content);

  const auto empty = readFile(write("empty", ""));
  ASSERT_TRUE(empty.hasValue());
  EXPECT_EQ(empty.value(), "");
  EXPECT_TRUE(capture_.texts().empty());
}

TEST_F(ReadFileTest, ReadFileStartStopsAfterTheBytesAsked) {
  const std::string path = write("lock", "1234567");
  // For 3, readFileStart passes 2 to readAtMost, which reads 2 + 1 bytes, sees that this exceeds 2
  // and stops with "123" in the text. A limit of 0 reads nothing yet still gives a value.
  for (const auto& [maxBytes, expected] : {std::pair<std::size_t, std::string>{0, ""}, {3, "123"},
                                           {7, "1234567"}, {100, "1234567"}}) {
    const auto text = readFileStart(path, maxBytes);
    ASSERT_TRUE(text.hasValue());
    EXPECT_EQ(text.value(), expected) << maxBytes;
  }
  EXPECT_FALSE(readFileStart(directory_.path().toStdString() + "/missing", 10).hasValue());
}

TEST_F(ReadFileTest, MissingFilesAndFoldersGiveNothingWithoutALogLine) {
  EXPECT_FALSE(readFile(directory_.path().toStdString() + "/missing").hasValue());
  EXPECT_FALSE(readFile(directory_.path().toStdString()).hasValue());
  EXPECT_TRUE(capture_.texts().empty());
}

TEST_F(ReadFileTest, APathThatIsNotUtf8IsReadByItsBytes) {
  // As the program does, so that Qt does not read the invalid byte as U+FFFD and find the other file.
  fundamentals::installSurrogateEscapeLocaleCodec();
  write("bad\xEF\xBF\xBD", "the replacement character's");
  const std::string path = write("bad\xFF", "content");
  const fundamentals::Optional<std::string> text = readFile(path);
  ASSERT_TRUE(text.hasValue());
  EXPECT_EQ(text.value(), "content");
  // No file of this name was written; a lookup that turned the bad byte into U+FFFD would find the
  // first file instead.
  EXPECT_FALSE(readFile(directory_.path().toStdString() + "/bad\xFE").hasValue());
  EXPECT_TRUE(capture_.texts().empty());
}

}  // namespace
}  // namespace lum::file_system
