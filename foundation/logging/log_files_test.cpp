/*
 * Checks file naming, folder creation and channel settings against real files. The fixture gives
 * each test its own temporary folder, so paths cannot clash between tests. Qt classes and standard
 * streams set up and inspect the files, independently of the POCO calls under test.
 */
#include "foundation/logging/log_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/support/stream_capture.h"

namespace lum::service_library {
namespace {

class LogFilesTest : public ::testing::Test {
 protected:
  std::string inFolder(const char* name) const { return folder_.filePath(name).toStdString(); }
  QTemporaryDir folder_;
};

TEST_F(LogFilesTest, ChannelFileSitsBesideTheMainFileWithTheChannelInItsName) {
  const file_system::Path main(inFolder("logs/RADeveveveroru.log"));
  EXPECT_EQ(channelLogFilePath(main, {7, "HttpTraffic"}).string(),
            inFolder("logs/RADeveveveroru-HttpTraffic.log"));
}

// ".." counts as plain because a channel name is joined after a base name and a hyphen: "x.log"
// would give "x-...log", where the dots are no path step of their own. Separators and colons are
// what must fail.
TEST(PlainChannelNameTest, OnlyLettersDigitsUnderscoresHyphensAndDotsArePlain) {
  const struct {
    const char* name;
    bool plain;
  } kCases[] = {
      {"HttpTraffic", true},  {"File_System-2.x", true},
      {"..", true},           {"", false},
      {"../evil", false},     {"a/b", false},
      {"a\\b", false},        {"C:", false},
      {"two words", false},   {"Ümlaut", false},
      {"line\nbreak", false},
  };
  for (const auto& testCase : kCases)
    EXPECT_EQ(isPlainChannelName(testCase.name), testCase.plain) << testCase.name;
}

TEST_F(LogFilesTest, CreatesTheMissingFoldersOfTheLogFile) {
  EXPECT_TRUE(createLogDirectory(file_system::Path(inFolder("a/b/c/x.log"))));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(inFolder("a/b/c"))).isDir());
}

TEST_F(LogFilesTest, KeepsAnExistingFolderWithItsFiles) {
  ASSERT_TRUE(QDir(folder_.path()).mkdir("logs"));
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // folder is checked.
  std::ofstream(inFolder("logs/old.log")) << "kept";
  EXPECT_TRUE(createLogDirectory(file_system::Path(inFolder("logs/x.log"))));
  // The old file shows that the folder was left alone, not removed and made anew.
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(inFolder("logs/old.log"))));
}

TEST_F(LogFilesTest, ReplacesAFileThatOccupiesTheFolder) {
  // A file with the folder's name takes the branch that removes it before the directories are
  // created.
  std::ofstream(inFolder("logs")) << "in the way";
  EXPECT_TRUE(createLogDirectory(file_system::Path(inFolder("logs/x.log"))));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(inFolder("logs"))).isDir());
}

TEST_F(LogFilesTest, FolderThatCannotBeMadeIsReportedOnStandardError) {
  // A file above the folder: neither it nor the folder can be made, even as root.
  std::ofstream(inFolder("file")) << "in the way";
  const std::string path = inFolder("file/logs/x.log");
  lum::testing::StreamCapture error(std::cerr);
  EXPECT_FALSE(createLogDirectory(file_system::Path(path)));
  const std::string text = error.text();
  // `rfind` with position 0 tests for a prefix; the rest of the line comes from the exception and
  // is left open.
  EXPECT_EQ(text.rfind("Could not create directory for log at " + path + ". ", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(LogFilesTest, FileChannelFlushesEveryLineAndClampsWhatRotationCannotTake) {
  // Zero is raised to 1 for both values, while 0xFFFFFFFF and 2048 fall to their limits,
  // 2147483647 and 2047. The pairs 10 with 5 and 1 with 2047 pass unchanged.
  const struct {
    std::uint32_t purgeCount;
    std::uint32_t megabytes;
    const char* purge;
    const char* rotation;
  } kCases[] = {
      {10, 5, "10", "5 M"},     {0, 0, "1", "1 M"},
      {1, 2047, "1", "2047 M"}, {0xFFFFFFFF, 2048, "2147483647", "2047 M"},
      {3, 4096, "3", "2047 M"},
  };
  for (const auto& testCase : kCases) {
    auto channel =
        makeFileChannel(file_system::Path(inFolder("x.log")), testCase.purgeCount, testCase.megabytes);
    EXPECT_EQ(channel->getProperty(Poco::FileChannel::PROP_ROTATION), testCase.rotation);
    EXPECT_EQ(channel->getProperty(Poco::FileChannel::PROP_PURGECOUNT), testCase.purge);
    EXPECT_EQ(channel->getProperty(Poco::FileChannel::PROP_FLUSH), "true");
    EXPECT_NO_THROW(channel->open());
    channel->log(Poco::Message("test", "written", Poco::Message::PRIO_ERROR));

    // Read while the channel is still open, as after a crash.
    std::ifstream file(inFolder("x.log"));
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(content.find("written"), std::string::npos);
    channel->close();
  }
}

}  // namespace
}  // namespace lum::service_library
