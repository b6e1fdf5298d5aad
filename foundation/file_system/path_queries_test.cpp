#include "foundation/file_system/path_queries.h"

#include <QTemporaryDir>

#include <Poco/Logger.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"

namespace lum::file_system {
namespace {

TEST(ExistsTest, SeesFilesFoldersAndLinksEvenDangling) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string root = folder.path().toStdString();
  // The unnamed stream is destroyed at the end of this statement, which closes the file before the
  // checks run.
  std::ofstream(root + "/file.txt") << "x";
  // Nothing ever creates "gone", so the link has no target from the start.
  ASSERT_EQ(::symlink((root + "/gone").c_str(), (root + "/dangling").c_str()), 0);

  EXPECT_TRUE(exists(root));
  EXPECT_TRUE(exists(root + "/file.txt"));
  EXPECT_TRUE(exists(root + "/dangling"));
  EXPECT_FALSE(exists(root + "/gone"));
  EXPECT_FALSE(exists(root + "/File.txt"));  // case counts on Linux
  // The length 10 counts the zero byte and the nine characters of "/file.txt"; without it the
  // literal would end at once and the folder itself would be tested.
  EXPECT_FALSE(exists(root + std::string("\0/file.txt", 10)));  // not a question about the folder
}

TEST(ExistsTest, EmptyTextIsLoggedAndAbsent) {
  testing::LogCapture capture;
  EXPECT_FALSE(exists(""));
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].priority, Poco::Message::PRIO_WARNING);
  EXPECT_TRUE(capture.lines()[0].text.ends_with("]: Empty path passed")) << capture.lines()[0].text;
}

TEST(ExistsTest, APathThatIsNotUtf8IsFoundByItsBytes) {
  QTemporaryDir directory;
  const std::string folder = directory.path().toStdString();
  std::ofstream(folder + "/\xC3\x28", std::ios::binary) << "x";
  EXPECT_TRUE(exists(folder + "/\xC3\x28"));
  EXPECT_FALSE(exists(folder + "/\xC3\x29"));
}

TEST(PathQueriesTest, FileNameAndParentDirectory) {
  struct Case {
    std::string path;
    std::string fileName;
    std::string parent;
  };
  const std::vector<Case> cases = {
      {"/a/b.txt", "b.txt", "/a/"},
      {"/a/b", "b", "/a/"},
      {"/a/b/", "", "/a/"},
      {"/a", "a", "/"},
      {"a/b.txt", "b.txt", "a/"},
      {"b.txt", "b.txt", ""},  // no folder to name
      {"/", "", "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fileName(c.path), c.fileName) << c.path;
    EXPECT_EQ(parentDirectory(c.path), c.parent) << c.path;
  }
}

}  // namespace
}  // namespace lum::file_system
