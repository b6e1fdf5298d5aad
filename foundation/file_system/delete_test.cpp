#include "foundation/file_system/delete.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/file_system/file_system_errors.h"
#include "foundation/file_system/file_system_test_support.h"
#include "foundation/file_system/path_queries.h"
#include "tests/support/log_capture.h"

namespace lum::file_system {
namespace {

using testing::entriesOf;
using testing::modeOf;
using testing::readContents;
using testing::setMode;

class DeleteTest : public ::testing::Test {
 protected:

  // A tree with read-only files and folders, hidden entries and a dangling link, under "game".
  std::string makeReadOnlyGame() {
    // The entries are made while the folders still accept new ones; the modes are taken away
    // afterwards.
    tree_.writeFile("game/bin/run.exe");
    tree_.writeFile("game/bin/.hidden");
    tree_.writeFile("game/data/deep/level.dat");
    tree_.makeFolder("game/empty");
    tree_.makeLink("game/data/dangling", tree_.path("nowhere"));
    for (const char* file : {"game/bin/run.exe", "game/bin/.hidden", "game/data/deep/level.dat"}) {
      setMode(tree_.path(file), 0444);
    }
    // On POSIX the folder's mode, not the file's, decides whether an entry can be removed. 0555
    // keeps reading and searching but drops writing, so an ordinary user cannot empty these
    // folders until their modes change.
    for (const char* folder : {"game/bin", "game/data/deep", "game/data", "game/empty", "game"}) {
      setMode(tree_.path(folder), 0555);
    }
    return tree_.path("game");
  }

  testing::TemporaryTree tree_;
  // Members are built in declaration order and destroyed in reverse, so this one exists before
  // capture_ starts and outlives it.
  testing::FileSystemChannels channels_;
  lum::testing::LogCapture capture_;
};

TEST_F(DeleteTest, DeleteFileRemovesFilesAndLinks) {
  const std::string file = tree_.writeFile("file");
  const std::string target = tree_.writeFile("target", "kept");
  const std::string link = tree_.makeLink("link", target);
  const std::string dangling = tree_.makeLink("dangling", tree_.path("nowhere"));
  const std::string viaUrl = tree_.writeFile("url");

  for (const std::string& path : {file, link, dangling, "file://" + viaUrl}) deleteFile(Path(path));

  // The link went without its target, and the dangling link counted as something to delete
  // although it leads nowhere.
  EXPECT_EQ(entriesOf(tree_.root()), std::vector<std::string>{"target"});
  EXPECT_EQ(readContents(target), "kept");
  EXPECT_EQ(capture_.count("]: Deleted file: "), 4u);
  EXPECT_TRUE(capture_.contains("]: Deleted file: " + file));
}

TEST_F(DeleteTest, DeleteFileOfAMissingFileSucceeds) {
  const std::string missing = tree_.path("missing");
  // A missing file must not throw: an exception here would fail the test before the log is
  // checked.
  deleteFile(Path(missing));
  EXPECT_TRUE(capture_.contains("]: File " + missing + " does not exist. Treat as successful delete."));
}

TEST_F(DeleteTest, DeleteFileNeedsAnAbsolutePath) {
  // The test does not create relative/file, so getting an error and not the success given to
  // missing files shows that the absolute check comes first.
  EXPECT_EQ(testing::errorMessageOf<FileError>([] { deleteFile(Path("relative/file")); }),
            "Failed performing an operation upon the file 'relative/file'.\nSpecific Reason: Path is not "
            "absolute.");
}

TEST_F(DeleteTest, DeleteFileOpensAReadOnlyFolderAndClosesItAgain) {
  // Root deletes from read-only folders at the first try.
  testing::runAsUnprivilegedUser(tree_, [&] {
    const std::string file = tree_.writeFile("locked/file");
    setMode(file, 0444);
    setMode(tree_.path("locked"), 0555);

    deleteFile(Path(file));
    EXPECT_FALSE(exists(file));
    EXPECT_EQ(modeOf(tree_.path("locked")), 0555);
    EXPECT_EQ(capture_.count("]: Deleted file: "), 1u);
    EXPECT_TRUE(capture_.contains("]: The file '" + tree_.path("locked") +
                                  "' is now writable by user, group, and other."));
  });
}

TEST_F(DeleteTest, AFailedDeleteStillClosesTheFolderAgain) {
  // A folder is no file to delete, for root too; the second attempt fails after the parent was opened up.
  const std::string folder = tree_.makeFolder("locked/folder");
  setMode(tree_.path("locked"), 0555);

  const std::string message = testing::errorMessageOf<FileError>([&] { deleteFile(Path(folder)); });
  // The start of the message is compared and the text after the code is left open; the whole
  // message is printed if the check fails.
  EXPECT_TRUE(message.starts_with("Failed performing an operation upon the file '" + folder +
                                  "'.\nSpecific Reason: Failed to delete file '" + folder + "' (code 9): "))
      << message;
  EXPECT_TRUE(exists(folder));
  // The mode comes back although deleteFile leaves by an exception, so the restoring step has to
  // run on that way out too.
  EXPECT_EQ(modeOf(tree_.path("locked")), 0555);
  EXPECT_TRUE(capture_.contains("]: Executing 'Restore Parent Read Only Attribute'."));
}

TEST_F(DeleteTest, DeleteObjectTreatsMissingPathsAsDeleted) {
  // Nothing creates either name. The one with an asterisk gets the same answer as the ordinary
  // one: true and a log line.
  for (const std::string& path : {tree_.path("missing"), tree_.path("bad*name")}) {
    EXPECT_TRUE(deleteObject(path));
    EXPECT_TRUE(capture_.contains(
        "]: Attempted to delete a non-existent file or directory. Acting as if delete was successful: " +
        path));
  }
}

TEST_F(DeleteTest, DeleteObjectRemovesWhateverIsThere) {
  const std::string target = tree_.makeFolder("target");
  tree_.writeFile("target/kept");
  // A braced list is evaluated from left to right and completely, so the four entries exist before
  // the first one is deleted.
  const std::vector<std::string> paths = {tree_.writeFile("file"), tree_.makeFolder("empty"),
                                          makeReadOnlyGame(), tree_.makeLink("link", target)};
  for (const std::string& path : paths) EXPECT_TRUE(deleteObject(path)) << path;
  // The link led to a folder with a file in it. Both are still there, so the link was removed and
  // not followed.
  EXPECT_EQ(entriesOf(tree_.root()), std::vector<std::string>{"target"});
  EXPECT_EQ(entriesOf(target), std::vector<std::string>{"kept"});
  // An empty folder and a filled one are reported by different lines, so the log tells which way
  // the deletion went.
  EXPECT_TRUE(
      capture_.contains("]: The directory '" + tree_.path("empty") + "' was deleted (it was empty)."));
  EXPECT_TRUE(capture_.contains("]: The directory '" + tree_.path("game") + "' was deleted recursively."));
}

TEST_F(DeleteTest, DeleteObjectLogsFailures) {
  // The current folder exists, so this is not the missing-path success. The DirectoryError for a
  // relative path is caught, logged and answered with false.
  EXPECT_FALSE(deleteObject("."));
  EXPECT_TRUE(
      capture_.contains("]: Could not remove '.'. Error: Error Message: Failed performing an operation upon "
                        "the directory '.'.\nSpecific Reason: Path is not absolute."));
}

TEST_F(DeleteTest, DeleteDirectoryRefusals) {
  tree_.writeFile("full/file");
  struct Case {
    std::string path;
    bool onlyIfEmpty;
    std::string reason;
  };
  // The first two cases pass false, so it is the path and not the flag that gets them refused. The
  // third has a good path and fails because full holds one file.
  const std::vector<Case> cases = {
      {"", false, "Empty path passed."},
      {"relative/folder", false, "Path is not absolute."},
      {tree_.path("full"), true, "Directory is not empty."},
  };
  for (const Case& testCase : cases) {
    const auto deleteIt = [&] { deleteDirectory(testCase.path, testCase.onlyIfEmpty); };
    EXPECT_EQ(testing::errorMessageOf<DirectoryError>(deleteIt),
              "Failed performing an operation upon the directory '" + testCase.path +
                  "'.\nSpecific Reason: " + testCase.reason);
  }
  // The refusal came before anything was removed.
  EXPECT_EQ(readContents(tree_.path("full/file")), "contents");
}

TEST_F(DeleteTest, DeleteDirectoryOfAMissingFolderOnlyLogs) {
  const std::string missing = tree_.path("missing");
  deleteDirectory(missing, false);
  // The timer carries the path in its name, and its start and end lines are expected even when
  // there is nothing to delete.
  const std::string timer = "deleteDirectory (" + missing + ") timer";
  EXPECT_TRUE(
      capture_.contains("]: Directory '" + missing + "' does not exist. Treating as successful delete."));
  EXPECT_TRUE(capture_.contains("]: " + timer + " started."));
  EXPECT_TRUE(capture_.contains("]: " + timer + " took "));
  // Both success messages, for an empty folder and for a recursive deletion, contain these words,
  // so their absence rules out both.
  EXPECT_FALSE(capture_.contains("was deleted"));
}

TEST_F(DeleteTest, DeleteDirectoryRemovesAReadOnlyTree) {
  const std::string game = makeReadOnlyGame();
  deleteDirectory(game, false);
  // An empty root also shows that nothing moved out of the tree during the deletion was left
  // behind.
  EXPECT_TRUE(entriesOf(tree_.root()).empty());
  EXPECT_TRUE(capture_.contains("]: Making the directory '" + game + "' writable prior to deletion."));
  EXPECT_TRUE(capture_.contains("]: The directory '" + game + "' was deleted recursively."));
}

TEST_F(DeleteTest, FilesLeaveTheTreeHiddenUnderRandomNamesInItsParent) {
  const std::string file = tree_.writeFile("game/bin/run.exe");
  deleteDirectory(tree_.path("game"), false);

  bool found = false;
  for (const std::string& text : capture_.texts()) {
    // The new name ends in random letters, so no fixed line can be searched for. Each text is
    // tested against the known start and end, with 8 given for the letters between, and one match
    // is enough.
    found = found ||
            testing::isWithRandomLetters(testing::withoutLogPrefix(text),
                                         "Moving '" + file + "' to '" + tree_.root() + "/run.exe", 8, "'.");
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(capture_.contains("]: Attempting to remove object '" + file + "' by moving it to '" +
                                tree_.root() + "/' and then deleting."));
  EXPECT_TRUE(capture_.contains("]: Attempting to delete object '" + tree_.path("game") + "'."));
}

TEST_F(DeleteTest, LinksInATreeAreRemovedAsLinks) {
  const std::string outsideFolder = tree_.writeFile("outside/folder/file", "kept");
  const std::string outsideFile = tree_.writeFile("outside/file", "kept");
  // The modes are tightened so that a permission change made through a link would show up below.
  setMode(outsideFile, 0444);
  setMode(tree_.path("outside/folder"), 0555);
  // One link leads to a folder and the other, a level deeper, to a file, so both kinds are met
  // while the tree is taken apart.
  tree_.makeLink("game/folder-link", tree_.path("outside/folder"));
  tree_.makeLink("game/sub/file-link", outsideFile);

  deleteDirectory(tree_.path("game"), false);

  EXPECT_EQ(entriesOf(tree_.root()), std::vector<std::string>{"outside"});
  EXPECT_EQ(readContents(outsideFolder), "kept");
  EXPECT_EQ(readContents(outsideFile), "kept");
  EXPECT_EQ(modeOf(outsideFile), 0444);
  EXPECT_EQ(modeOf(tree_.path("outside/folder")), 0555);
}

TEST_F(DeleteTest, DeleteDirectoryOfALinkRemovesOnlyTheLink) {
  const std::string target = tree_.writeFile("target/file", "kept");
  const std::string link = tree_.makeLink("link", tree_.path("target"));
  // Had the link been followed to make its target writable before deletion, this 0555 would have
  // changed.
  setMode(tree_.path("target"), 0555);

  deleteDirectory(link, false);
  EXPECT_FALSE(exists(link));
  EXPECT_EQ(readContents(target), "kept");
  EXPECT_EQ(modeOf(tree_.path("target")), 0555);
}

// "link/" names the folder the link points to; the deletion still takes the link and nothing behind it.
TEST_F(DeleteTest, ALinkGivenWithATrailingSeparatorIsRemovedAsALink) {
  const std::string kept = tree_.writeFile("target/sub/file", "kept");
  setMode(tree_.path("target"), 0555);
  const std::string link = tree_.path("link");
  const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> calls = {
      {"deleteDirectory", [](const std::string& path) { deleteDirectory(path, false); }},
      {"deleteObject", [](const std::string& path) { EXPECT_TRUE(deleteObject(path)); }},
      {"makeWritableAndRemoveRecursively",
       [](const std::string& path) { makeWritableAndRemoveRecursively(path, path); }},
      {"deleteByMoving in place", [this](const std::string& path) { deleteByMoving(path, tree_.root() + "/"); }},
      {"deleteByMoving out", [this](const std::string& path) {
         deleteByMoving(path, tree_.makeFolder("bin") + "/");
       }},
  };
  for (const auto& [name, call] : calls) {
    for (const std::string& spelling : {link + "/", link + "//"}) {
      SCOPED_TRACE(name + " of " + spelling);
      tree_.makeLink("link", tree_.path("target"));
      call(spelling);
      EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(link)) ||
                   QFileInfo(QString::fromStdString(link)).isSymLink());
      EXPECT_EQ(readContents(kept), "kept");
      EXPECT_EQ(modeOf(tree_.path("target")), 0555);
      EXPECT_TRUE(entriesOf(tree_.path("bin")).empty());
    }
  }
}

TEST_F(DeleteTest, ATreeThatCannotBeMovedOutIsADirectoryError) {
  // Root moves entries out of read-only folders.
  testing::runAsUnprivilegedUser(tree_, [&] {
    const std::string file = tree_.writeFile("parent/game/file");
    setMode(tree_.path("parent"), 0555);

    const std::string game = tree_.path("parent/game");
    const std::string message =
        testing::errorMessageOf<DirectoryError>([&] { deleteDirectory(game, false); });
    EXPECT_EQ(message, "Failed performing an operation upon the directory '" + game +
                           "'.\nSpecific Reason: Could not remove directory '" + game + "'.");
    EXPECT_EQ(readContents(file), "contents");
  });
}

TEST_F(DeleteTest, DeleteByMovingInPlaceRemovesFilesToo) {
  const std::string file = tree_.writeFile("file");
  // The destination is the folder that already holds the file, so the move stays within one
  // folder. It ends in a slash, as in the log line for the move out of a tree.
  deleteByMoving(file, tree_.root() + "/");
  EXPECT_FALSE(exists(file));
}

}  // namespace
}  // namespace lum::file_system
