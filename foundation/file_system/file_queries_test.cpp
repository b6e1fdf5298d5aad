/*
 * Runs the file queries on a real temporary tree that each case fills with the files, folders and
 * links it needs. The case about an unreadable folder hands its body to a helper that runs it
 * without root's rights.
 */
#include "foundation/file_system/file_queries.h"

#include <Poco/Logger.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/file_system/file_system_test_support.h"
#include "foundation/file_system/path_error.h"
#include "tests/support/log_capture.h"

namespace lum::file_system {
namespace {

using testing::TemporaryTree;

class FileQueriesTest : public ::testing::Test {
 protected:

  TemporaryTree tree_;
};

TEST_F(FileQueriesTest, TellsFilesFromFolders) {
  const std::string file = tree_.writeFile("file.txt");
  const std::string folder = tree_.makeFolder("folder");
  tree_.makeLink("to-file", file);
  tree_.makeLink("to-folder", folder);
  // The link itself exists, but both queries look at its target, hence false twice in the table.
  tree_.makeLink("dangling", tree_.path("gone"));

  struct Case {
    std::string path;
    bool file;
    bool directory;
  };
  // Only fileExists understands URLs; directoryExists takes the same text as a plain path and
  // finds nothing there.
  const std::vector<Case> cases = {
      {file, true, false},
      {folder, false, true},
      {tree_.path("to-file"), true, false},
      {tree_.path("to-folder"), false, true},
      {tree_.path("dangling"), false, false},
      {tree_.path("missing"), false, false},
      {"file://" + file, true, false},
      {"file://" + tree_.path("missing"), false, false},
  };
  for (const Case& testCase : cases) {
    EXPECT_EQ(fileExists(testCase.path), testCase.file) << testCase.path;
    EXPECT_EQ(directoryExists(testCase.path), testCase.directory) << testCase.path;
  }
}

TEST_F(FileQueriesTest, EmptyTextsAreWarnedAboutAndAbsent) {
  lum::testing::LogCapture capture;
  EXPECT_FALSE(fileExists(""));
  EXPECT_FALSE(directoryExists(""));
  ASSERT_EQ(capture.lines().size(), 2u);
  // Only the end is compared, because a prefix closing with "]: " stands before the message.
  EXPECT_TRUE(capture.lines()[0].text.ends_with("]: Empty path passed to fileExists function"));
  EXPECT_TRUE(capture.lines()[1].text.ends_with("]: Empty path passed to directoryExists function"));
  EXPECT_EQ(capture.lines()[0].priority, Poco::Message::PRIO_WARNING);
}

TEST_F(FileQueriesTest, EmptinessOfFolders) {
  tree_.makeFolder("empty");
  // Each of the next three folders gets a single entry of a kind that a listing can easily pass
  // over: a dot file, a sub-folder and a dangling link.
  tree_.writeFile("hidden-only/.dot");
  tree_.makeFolder("folder-only/sub");
  tree_.makeLink("link-only/link", tree_.path("nowhere"));

  EXPECT_TRUE(isDirectoryEmpty(tree_.path("empty")));
  EXPECT_TRUE(isDirectoryEmpty(tree_.path("missing")));
  EXPECT_FALSE(isDirectoryEmpty(tree_.path("hidden-only")));
  EXPECT_FALSE(isDirectoryEmpty(tree_.path("folder-only")));
  EXPECT_FALSE(isDirectoryEmpty(tree_.path("link-only")));
}

TEST_F(FileQueriesTest, AnUnreadableFolderIsNotEmpty) {
  // Root reads every folder.
  testing::runAsUnprivilegedUser(tree_, [&] {
    // Made inside the body, so that the folder belongs to the user who then locks it. Its parents
    // stay searchable, so directoryExists still finds it and the false comes from the failed
    // attempt to open it.
    const std::string folder = tree_.makeFolder("locked");
    testing::setMode(folder, 0);
    EXPECT_FALSE(isDirectoryEmpty(folder));
  });
}

TEST_F(FileQueriesTest, ListsMatchingFilesOnly) {
  tree_.writeFile("a.lock");
  tree_.writeFile(".hidden.lock");
  tree_.writeFile("b.LOCK.txt");
  tree_.writeFile("c.txt");
  tree_.makeFolder("folder.lock");
  tree_.writeFile("sub/d.lock");

  std::vector<std::string> names;
  for (const Path& file : listFiles(tree_.root(), {"*.lock"}, 0)) names.push_back(file.string());
  // The folder lists its entries in no fixed order; sorted, ".hidden.lock" comes before "a.lock".
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{tree_.path(".hidden.lock"), tree_.path("a.lock")}));

  // Which of the two files comes first is up to the folder, so only the count is checked.
  EXPECT_EQ(listFiles(tree_.root(), {"*.lock"}, 1).size(), 1u);
  // The four are a.lock, .hidden.lock, b.LOCK.txt and c.txt; the folder and the file below sub
  // stay out.
  EXPECT_EQ(listFiles(tree_.root(), {"*.lock", "*.txt"}, 0).size(), 4u);
  EXPECT_TRUE(listFiles(tree_.path("missing"), {"*"}, 0).empty());
}

TEST_F(FileQueriesTest, AFileNameThatIsNoPathIsAnError) {
  // The name matches the filter, so it gets as far as the Path that listFiles builds from it, and
  // that refuses it.
  tree_.writeFile("bad*.lock");
  EXPECT_THROW(listFiles(tree_.root(), {"*.lock"}, 0), PathError);
}

}  // namespace
}  // namespace lum::file_system
