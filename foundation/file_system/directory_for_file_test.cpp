/*
 * Runs CreateDirectoryForFile on a temporary tree and compares its answer with the folders on disk
 * and the captured log. A false answer comes with one log line: a warning for empty text or for a
 * file standing exactly where the folder belongs, an error when creating the folder throws.
 */
#include "foundation/file_system/directory_for_file.h"

#include <Poco/Logger.h>

#include <gtest/gtest.h>

#include <string>

#include "foundation/file_system/file_queries.h"
#include "foundation/file_system/file_system_test_support.h"
#include "tests/support/log_capture.h"

namespace lum::file_system {
namespace {

class CreateDirectoryForFileTest : public ::testing::Test {
 protected:

  testing::TemporaryTree tree_;
  lum::testing::LogCapture capture_;
};

TEST_F(CreateDirectoryForFileTest, CreatesEveryMissingFolder) {
  EXPECT_TRUE(CreateDirectoryForFile(tree_.path("a/b/c/file.txt")));
  EXPECT_TRUE(directoryExists(tree_.path("a/b/c")));
  // The folders are made, but the file itself is left to the caller.
  EXPECT_FALSE(fileExists(tree_.path("a/b/c/file.txt")));
  // Now the folder exists, so a repeated call succeeds without creating or logging anything.
  EXPECT_TRUE(CreateDirectoryForFile(tree_.path("a/b/c/file.txt")));
  EXPECT_TRUE(CreateDirectoryForFile(tree_.path("a/b/c/")));
  EXPECT_TRUE(capture_.lines().empty());
}

TEST_F(CreateDirectoryForFileTest, AFolderBehindALinkCounts) {
  // QFileInfo follows links, so directoryExists sees the real folder behind the link.
  tree_.makeLink("link", tree_.makeFolder("real"));
  EXPECT_TRUE(CreateDirectoryForFile(tree_.path("link/file.txt")));
}

TEST_F(CreateDirectoryForFileTest, AFileWhereTheFolderBelongsIsKept) {
  // The wanted folder is x/y, which exists as a file. The call finds that out before it tries to
  // create anything, hence the warning.
  const std::string file = tree_.writeFile("x/y", "user data");
  const std::string wanted = tree_.path("x/y/z.txt");
  EXPECT_FALSE(CreateDirectoryForFile(wanted));
  EXPECT_EQ(testing::readContents(file), "user data");
  ASSERT_EQ(capture_.lines().size(), 1u);
  EXPECT_EQ(capture_.lines()[0].priority, Poco::Message::PRIO_WARNING);
  EXPECT_TRUE(
      capture_.lines()[0].text.ends_with("]: Supplied directory path, " + wanted + ", is in fact a file."));
}

TEST_F(CreateDirectoryForFileTest, AFileFartherUpMakesCreationFail) {
  // The wanted folder x/y does not exist because x is a file. The check for an existing entry
  // passes and createDirectories fails, hence an error and not a warning.
  const std::string file = tree_.writeFile("x", "user data");
  const std::string wanted = tree_.path("x/y/z.txt");
  EXPECT_FALSE(CreateDirectoryForFile(wanted));
  EXPECT_EQ(testing::readContents(file), "user data");
  ASSERT_EQ(capture_.lines().size(), 1u);
  EXPECT_EQ(capture_.lines()[0].priority, Poco::Message::PRIO_ERROR);
  EXPECT_TRUE(capture_.contains("]: Could not create directory for file " + wanted +
                                ": Error creating directory Exception: "))
      << capture_.lines()[0].text;
}

TEST_F(CreateDirectoryForFileTest, EmptyTextIsWarnedAbout) {
  EXPECT_FALSE(CreateDirectoryForFile(""));
  ASSERT_EQ(capture_.lines().size(), 1u);
  EXPECT_TRUE(capture_.lines()[0].text.ends_with("]: Empty path passed to CreateDirectoryForFile function"));
}

TEST_F(CreateDirectoryForFileTest, ABareFileNameNeedsNoFolder) {
  // Taking the parent of a bare name leaves an empty path, which is answered with true before the
  // disk is asked.
  EXPECT_TRUE(CreateDirectoryForFile("file.txt"));
}

}  // namespace
}  // namespace lum::file_system
