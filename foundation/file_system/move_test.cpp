/*
 * Runs move, generateNeighbourPath and moveRetryingLinkFile against real files in a temporary tree
 * and compares folder listings, file contents, log lines and full error texts. Each test gets its
 * own fixture, so no files carry over from one to the next. The expected error numbers are Linux
 * errno values, so a few tests hold only there. Renames are really carried out except in the
 * link-file test, which feeds scripted error codes through the MoveEntryFunction parameter.
 */
#include "foundation/file_system/move.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error_handling/traced_error.h"
#include "foundation/file_system/file_system_errors.h"
#include "foundation/file_system/file_system_test_support.h"
#include "foundation/file_system/path_queries.h"
#include "tests/support/log_capture.h"

namespace lum::file_system {
namespace {

using testing::entriesOf;
using testing::readContents;

// Members are built in the order written and destroyed in reverse, so the channels are registered
// before the capture starts and stay registered until it has ended.
class MoveTest : public ::testing::Test {
 protected:

  testing::TemporaryTree tree_;
  testing::FileSystemChannels channels_;
  lum::testing::LogCapture capture_;
};

TEST_F(MoveTest, MovesFilesAndFolders) {
  const std::string file = tree_.writeFile("file", "file data");
  tree_.writeFile("folder/inner", "inner data");
  move(file, tree_.path("renamed"));
  // The folder "elsewhere" does not exist yet; move has to create it before the rename can
  // succeed.
  move(tree_.path("folder"), tree_.path("elsewhere/folder"));
  EXPECT_EQ(entriesOf(tree_.root()), (std::vector<std::string>{"elsewhere", "renamed"}));
  EXPECT_EQ(readContents(tree_.path("renamed")), "file data");
  EXPECT_EQ(readContents(tree_.path("elsewhere/folder/inner")), "inner data");
  // The leading "]: " is the end of the log prefix, which ties the match to the start of the
  // message.
  EXPECT_TRUE(capture_.contains("]: Moving '" + file + "' to '" + tree_.path("renamed") + "'."));
}

// A file takes the place of a folder that is not empty, which a plain rename refuses. The final
// listing must hold "old" alone: a leftover neighbour would mean the folder set aside was not
// deleted.
TEST_F(MoveTest, AnExistingDestinationIsReplaced) {
  const std::string file = tree_.writeFile("new", "new data");
  tree_.writeFile("old/stale", "stale");
  move(file, tree_.path("old"));
  EXPECT_EQ(readContents(tree_.path("old")), "new data");
  EXPECT_EQ(entriesOf(tree_.root()), std::vector<std::string>{"old"});
}

// Answers 0 when the path cannot be examined, which the caller takes as "not usable".
dev_t deviceOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_dev : 0;
}

// A temporary folder on another file system than `path`, or none when the machine has only one.
std::unique_ptr<QTemporaryDir> temporaryFolderBeside(const std::string& path) {
  for (const QString& candidate : {QStringLiteral("/dev/shm"), QStringLiteral("/run/shm"), QStringLiteral("/tmp"),
                                   QStringLiteral("/var/tmp"), QDir::homePath(), QDir::currentPath()}) {
    const dev_t device = deviceOf(candidate.toStdString());
    // A rename within one device would succeed, so such a candidate cannot provoke the failure
    // under test.
    if (device == 0 || device == deviceOf(path)) continue;
    auto folder = std::make_unique<QTemporaryDir>(candidate + QStringLiteral("/move-test-XXXXXX"));
    // A folder that cannot be created there, for lack of write permission for instance, only means
    // trying the next candidate.
    if (folder->isValid()) return folder;
  }
  return nullptr;
}

// A rename across file systems fails (EXDEV); the destination that was in the way is put back.
TEST_F(MoveTest, AFailedMoveLeavesBothSidesAsTheyWere) {
  // Kept until the end of the test, because destroying it removes the folder that holds the
  // sources.
  const auto elsewhere = temporaryFolderBeside(tree_.root());
  if (!elsewhere) GTEST_SKIP() << "no second file system to move across";
  const std::string other = elsewhere->path().toStdString();
  const auto write = [](const std::string& path, const std::string& contents) {
    // Drops the last segment, so "/a/b/file" creates "/a/b".
    QDir().mkpath(QString::fromStdString(path).section('/', 0, -2));
    // The unnamed stream closes at the end of this statement, so the contents are on disk before
    // the move starts.
    std::ofstream(path, std::ios::binary) << contents;
  };
  struct Case {
    std::string source;       // relative to the other file system's folder
    std::string destination;  // relative to the tree
  };
  // File onto file, folder onto folder, and file onto folder, in that order.
  const std::vector<Case> cases = {{"file", "old-file"}, {"folder/inner", "old-folder/inner"},
                                   {"file", "old-folder/inner"}};
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.source + " onto " + testCase.destination);
    write(other + "/" + testCase.source, "new data");
    write(tree_.path(testCase.destination), "old data");
    // The entry to move is the first segment: "folder/inner" gives "folder", while "file" has no
    // slash and is taken whole.
    const std::string source = other + "/" + testCase.source.substr(0, testCase.source.find('/'));
    const std::string destination = tree_.path(testCase.destination.substr(0, testCase.destination.find('/')));
    // Listed afresh in each round, since destinations from earlier cases are still in the tree.
    const std::vector<std::string> before = entriesOf(tree_.root());

    EXPECT_EQ(testing::errorMessageOf<FileError>([&] { move(source, destination); }),
              "Failed performing an operation upon the file '" + source +
                  "'.\nSpecific Reason: Could not move to " + destination + "; Error code: " +
                  std::to_string(EXDEV));
    // An equal listing also shows that the name used for setting the destination aside is gone
    // again.
    EXPECT_EQ(entriesOf(tree_.root()), before);
    EXPECT_EQ(readContents(tree_.path(testCase.destination)), "old data");
    EXPECT_EQ(readContents(other + "/" + testCase.source), "new data");
  }
}

// The comparison in move is on the text alone, so the detour through a neighbour happens on Linux
// too, where both spellings could exist side by side.
TEST_F(MoveTest, CaseOnlyRenameGoesThroughANeighbour) {
  tree_.writeFile("File.txt", "file data");
  tree_.writeFile("Folder/inner", "inner data");
  for (const std::string name : {"File.txt", "Folder"}) {
    const std::string source = tree_.path(name);
    const std::string destination = tree_.path("f" + std::string(name).substr(1));
    // Without this, the first captured text in the second round would still be the one from the
    // first.
    capture_.clear();

    move(source, destination);
    ASSERT_FALSE(capture_.texts().empty());
    EXPECT_TRUE(testing::isWithRandomLetters(
        testing::withoutLogPrefix(capture_.texts()[0]),
        "Detected file/directory move on case insensitive platform with the same "
        "name. Will first rename the old path to '" +
            source + "-",
        8, "', before renaming to the new path."))
        << capture_.texts()[0];
  }
  EXPECT_EQ(entriesOf(tree_.root()), (std::vector<std::string>{"file.txt", "folder"}));
  EXPECT_EQ(readContents(tree_.path("file.txt")), "file data");
  EXPECT_EQ(readContents(tree_.path("folder/inner")), "inner data");
}

// The source is checked before the destination is set aside; code 2 is ENOENT.
TEST_F(MoveTest, AMissingSourceLeavesTheDestinationAlone) {
  const std::string destination = tree_.writeFile("destination", "kept");
  const std::string source = tree_.path("missing");
  EXPECT_EQ(testing::errorMessageOf<FileError>([&] { move(source, destination); }),
            "Failed performing an operation upon the file '" + source +
                "'.\nSpecific Reason: Could not move to " + destination + "; Error code: 2");
  EXPECT_EQ(readContents(destination), "kept");
}

// The destinations differ in spelling but all lie inside the folder: "link/sub" resolves to
// "folder/sub", and the ".." is cleaned away. Comparing the raw texts would miss the last two.
// Code 22 is EINVAL.
TEST_F(MoveTest, AFolderIsNeverMovedIntoItself) {
  const std::string source = tree_.makeFolder("folder");
  tree_.writeFile("folder/sub/file", "kept");
  tree_.makeLink("link", source);
  for (const std::string& destination : {tree_.path("folder/sub"), tree_.path("folder/sub/new"),
                                         tree_.path("link/sub"), tree_.path("folder/../folder/sub")}) {
    EXPECT_EQ(testing::errorMessageOf<FileError>([&] { move(source, destination); }),
              "Failed performing an operation upon the file '" + source +
                  "'.\nSpecific Reason: Could not move to " + destination + "; Error code: 22");
    EXPECT_EQ(readContents(tree_.path("folder/sub/file")), "kept") << destination;
  }
}

// Setting "outer" aside would carry the source along with it, so move must refuse before touching
// anything. Code 39 is ENOTEMPTY on Linux.
TEST_F(MoveTest, NothingIsMovedOntoAFolderThatHoldsIt) {
  const std::string file = tree_.writeFile("outer/inner/file", "kept");
  for (const std::string& destination : {tree_.path("outer"), tree_.path("outer/inner")}) {
    EXPECT_EQ(testing::errorMessageOf<FileError>([&] { move(file, destination); }),
              "Failed performing an operation upon the file '" + file +
                  "'.\nSpecific Reason: Could not move to " + destination + "; Error code: 39");
    EXPECT_EQ(readContents(file), "kept");
  }
}

// The texts differ, so the first comparison in move does not catch them; only the resolved
// locations are equal. Going on would set the file aside under its own name and leave no source to
// rename.
TEST_F(MoveTest, TwoSpellingsOfOneEntryLoseNothing) {
  const std::string file = tree_.writeFile("folder/file", "kept");
  tree_.makeLink("link", tree_.path("folder"));
  for (const std::string& destination :
       {tree_.path("folder/./file"), tree_.path("folder//file"), tree_.path("link/file")}) {
    move(file, destination);
    EXPECT_EQ(readContents(file), "kept") << destination;
  }
}

TEST_F(MoveTest, ALinkIsMovedAsALink) {
  const std::string target = tree_.writeFile("target/file", "kept");
  move(tree_.makeLink("link", tree_.path("target")), tree_.path("moved-link"));
  EXPECT_EQ(entriesOf(tree_.root()), (std::vector<std::string>{"moved-link", "target"}));
  EXPECT_EQ(readContents(tree_.path("moved-link/file")), "kept");
  // The folder behind the link keeps its place and its contents; only the link changed its name.
  EXPECT_EQ(entriesOf(tree_.path("target")), std::vector<std::string>{"file"});
}

TEST_F(MoveTest, NeighbourPathLengths) {
  struct Case {
    std::size_t length;
    std::size_t letters;  // 0: an error is expected
    std::string error;
  };
  // Room for letters is 259 minus the length, capped at 8. So 251 gives 8 and 255 gives 4, both
  // ending at exactly 260 characters, and 258 gives 1. At 259 no letter is left. At 261 the
  // unsigned subtraction wraps to a huge number, 8 letters are taken, and the result of 270 fails
  // the length check.
  const std::vector<Case> cases = {
      {10, 8, ""},
      {251, 8, ""},
      {255, 4, ""},
      {258, 1, ""},
      {259, 0, "Cannot generate zero random characters."},
      {261, 0, "Cannot generate the new path as it would be too long."},
  };
  for (const Case& testCase : cases) {
    const std::string path = "/" + std::string(testCase.length - 1, 'p');
    if (testCase.letters == 0) {
      // Caught as TracedError because the 259 case fails in the random letter generator, which
      // does not throw a FileError.
      const std::string message =
          testing::errorMessageOf<error_handling::TracedError>([&] { generateNeighbourPath(path); });
      EXPECT_TRUE(message.ends_with(testCase.error)) << testCase.length << ": " << message;
      continue;
    }
    const std::string neighbour = generateNeighbourPath(path);
    EXPECT_TRUE(testing::isWithRandomLetters(neighbour, path + "-", testCase.letters, "")) << neighbour;
  }
}

TEST_F(MoveTest, NeighbourPathsAreFree) {
  // 258 characters leave room for one letter: 26 possible neighbours.
  const std::string path = tree_.path(std::string(258 - tree_.root().size() - 1, 'n'));
  for (char letter = 'A'; letter <= 'M'; ++letter)
    tree_.writeFile(path.substr(tree_.root().size() + 1) + "-" + letter);
  // Half of the 26 names are taken. Without the check for existing entries, 20 rounds in a row
  // would find a free name only about once in a million runs.
  for (int round = 0; round < 20; ++round) EXPECT_FALSE(exists(generateNeighbourPath(path)));

  // Now all 26 names are taken, so every attempt fails and the loop runs out.
  for (char letter = 'N'; letter <= 'Z'; ++letter)
    tree_.writeFile(path.substr(tree_.root().size() + 1) + "-" + letter);
  EXPECT_EQ(testing::errorMessageOf<FileError>([&] { generateNeighbourPath(path); }),
            "Failed performing an operation upon the file '" + path +
                "'.\nSpecific Reason: Cannot generate a new path that is not already taken.");
}

TEST_F(MoveTest, LinkFileInTheWayIsDeletedAndTheMoveTriedOnceMore) {
  struct Case {
    std::string destinationName;
    std::vector<int> errors;  // what each rename answers, in turn
    std::size_t renames;
    std::string reason;  // empty: the move succeeds
  };
  // Some lists hold more answers than the expected number of renames. A rename too many then shows
  // up as a wrong count instead of an out-of-range exception from at().
  const std::vector<Case> cases = {
      {"shortcut.LNK", {EEXIST, 0}, 2, ""},
      {"shortcut.lnk", {EEXIST, EEXIST, EEXIST}, 2, "Could not move Windows link file to {}; Error code: 17"},
      {"shortcut.lnk", {EACCES}, 1, "Could not move to {}; Error code: 13"},
      {"file.txt", {EEXIST, 0}, 1, "Could not move to {}; Error code: 17"},
  };
  for (const Case& testCase : cases) {
    const std::string source = tree_.writeFile("source");
    const std::string destination = tree_.writeFile(testCase.destinationName, "in the way");
    std::size_t renames = 0;
    const internals::MoveEntryFunction fake = [&](std::string_view, std::string_view) {
      return testCase.errors.at(renames++);
    };

    std::string reason = testCase.reason;
    if (const auto at = reason.find("{}"); at != std::string::npos) reason.replace(at, 2, destination);
    const std::string message =
        testing::errorMessageOf<FileError>([&] { internals::moveRetryingLinkFile(source, destination, fake); });
    EXPECT_EQ(message, reason.empty() ? "no error"
                                      : "Failed performing an operation upon the file '" + source +
                                            "'.\nSpecific Reason: " + reason)
        << testCase.destinationName;
    EXPECT_EQ(renames, testCase.renames) << testCase.destinationName;
    // The fake moves nothing, so the destination disappears only when the link file was deleted,
    // which happens just before a second rename.
    EXPECT_EQ(exists(destination), testCase.renames == 1) << testCase.destinationName;
    ::remove(destination.c_str());
  }
}

}  // namespace
}  // namespace lum::file_system
