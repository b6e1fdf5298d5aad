/*
 * Pins the rules for making, joining, normalising and formatting paths where "/" is the platform
 * separator. Most tests walk a table of texts and expected results; failures are compared by their
 * complete message, so a change in wording or in the reported character shows up. The last test
 * covers the POCO join, which skips validation.
 */
#include "foundation/file_system/path.h"

#include <QDir>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/file_system/path_error.h"
#include "foundation/file_system/path_join.h"

namespace lum::file_system {
namespace {

// Repeats the wording produced by PathError, including the line break before the reason, so both
// must change together.
std::string pathErrorMessage(const std::string& path, const std::string& reason) {
  return "Failed performing an operation upon the path '" + path + "'.\nSpecific Reason: " + reason;
}

std::string illegalCharacterMessage(const std::string& path, char character) {
  return pathErrorMessage(path, std::string("Cannot contain the file-system illegal character '") + character +
                                    "'.");
}

// The message of the PathError that `make` throws, or nothing.
template <typename Make>
std::optional<std::string> pathErrorOf(Make make) {
  // Only PathError is caught; another exception type would escape and fail the test instead of
  // passing for a missing error.
  try {
    make();
  } catch (const PathError& error) {
    return error.message();
  }
  return std::nullopt;
}

TEST(PathTest, StoredTextAfterTheTrailingSeparatorRule) {
  // The table depends on this separator: with a backslash, "abc/" would keep its slash, so the
  // test stops here when the platform differs.
  ASSERT_EQ(platformSeparator(), '/');
  struct Case {
    std::string text;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"/", "/"},
      {"C:\\", "C:\\"},
      {"ab/", "ab/"},  // three characters keep their separator, as a root does
      {"abc/", "abc"},
      {"/tmp/game/", "/tmp/game"},
      {"/tmp/game//", "/tmp/game/"},  // only one separator goes
      {"C:\\x\\", "C:\\x\\"},         // the backslash is not the separator here
      {"\\", "\\"},
      {"C:/games/x", "C:/games/x"},
      {"C:\\games\\x", "C:\\games\\x"},
      {"a:b/c:d\\e", "a:b/c:d\\e"},  // colons pass anywhere
  };
  for (const Case& c : cases) EXPECT_EQ(Path(c.text).string(), c.stored) << c.text;
}

TEST(PathTest, RejectsForbiddenCharactersInTheirFixedOrder) {
  struct Case {
    std::string text;
    char reported;
  };
  // In the row with both a question mark and a double quote, the quote is reported although it
  // comes later in the text, because it stands third in the table and the question mark fifth.
  const std::vector<Case> cases = {
      {"C:\\dir*x\\file.txt", '*'}, {"C:\\dir\\file*.txt", '*'}, {"C:\\a|b:c", '|'},
      {"/a<b*c", '<'},              {"/a*b<c", '<'},  // the order of the table, not the position, decides
      {"/a?b\"c", '"'},             {"/a>b", '>'},    {"/what?", '?'},
  };
  for (const Case& c : cases) {
    // The constructor and the free function must report alike. No row ends in "/", so trimming
    // leaves the text in the message unchanged.
    EXPECT_EQ(pathErrorOf([&] { Path{c.text}; }), illegalCharacterMessage(c.text, c.reported)) << c.text;
    EXPECT_EQ(pathErrorOf([&] { validateIllegalCharacters(c.text); }),
              illegalCharacterMessage(c.text, c.reported));
  }
  EXPECT_EQ(pathErrorOf([] { validateIllegalCharacters("C:/ok\\still:ok"); }), std::nullopt);
}

TEST(PathTest, RejectsAnEmptyText) {
  EXPECT_EQ(pathErrorOf([] { Path{""}; }), pathErrorMessage("", "The path cannot be empty."));
}

TEST(PathTest, JoinsWithOneSeparatorAndValidates) {
  const Path games("/games");
  EXPECT_EQ((games / "Bin").string(), "/games/Bin");
  EXPECT_EQ((games / Path("Bin")).string(), "/games/Bin");
  // A std::string converts to a string view and takes the text overload, so the right side is not
  // checked as a Path of its own.
  EXPECT_EQ((games / std::string("/Bin")).string(), "/games//Bin");  // nothing is merged
  EXPECT_EQ((games / "Bin" / "run.exe").string(), "/games/Bin/run.exe");
  // The check runs on the joined text, so the message names "/games/a*b" rather than just the
  // right side.
  EXPECT_EQ(pathErrorOf([&] { games / "a*b"; }), illegalCharacterMessage("/games/a*b", '*'));

  EXPECT_EQ(joinPath(games, "Bin").string(), "/games/Bin");
  // joinPath validates its right side on its own first.
  EXPECT_EQ(pathErrorOf([&] { joinPath(games, ""); }), pathErrorMessage("", "The path cannot be empty."));
  // Here the message names only "x?", since the right side fails before any joining happens.
  EXPECT_EQ(pathErrorOf([&] { joinPath(games, "x?"); }), illegalCharacterMessage("x?", '?'));
}

TEST(PathTest, NormalisedIsAbsoluteCleanAndKeepsCaseOnLinux) {
  // Read at run time because the expected results of relative texts depend on where the test is
  // started.
  const std::string cwd = QDir::currentPath().toStdString();
  struct Case {
    std::string text;
    std::string normalised;
  };
  // These folders need not exist: ".." removes the component before it purely as text, so
  // "sub/../Game.exe" leaves "Game.exe" under the current directory.
  const std::vector<Case> cases = {
      {"/Games/../Launcher/Run.EXE", "/Launcher/Run.EXE"},
      {"/a/./b//c", "/a/b/c"},
      {"/", "/"},
      {"sub/../Game.exe", cwd + "/Game.exe"},
      {".", cwd},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Path(c.text).normalised().string(), c.normalised) << c.text;
    // Native separators are already "/" here, so both conversions share one expected column.
    EXPECT_EQ(Path(c.text).toNativeSeparators().string(), c.normalised) << c.text;
  }
}

TEST(PathTest, FormatterWritesStoredOrNormalisedText) {
  const Path path("/Games/../Launcher/Run.EXE");
  EXPECT_EQ(fmt::format("{}", path), "/Games/../Launcher/Run.EXE");
  EXPECT_EQ(fmt::format("'{:n}'", path), "'/Launcher/Run.EXE'");
  // In "{:nn}" the first letter is consumed and the second is found where the closing brace should
  // be, which raises the error.
  for (const char* spec : {"{:x}", "{:nn}", "{:>20}", "{:N}"}) {
    EXPECT_THROW(static_cast<void>(fmt::format(fmt::runtime(spec), path)), fmt::format_error) << spec;
  }
}

TEST(JoinPathsTest, FollowsPocoRules) {
  struct Case {
    std::string left;
    std::string right;
    std::string joined;
  };
  const std::vector<Case> cases = {
      {"/a/b", "c/d.txt", "/a/b/c/d.txt"},
      {"/a/b/", "c", "/a/b/c"},
      {"/a/b.txt", "c", "/a/b.txt/c"},  // the left side is always a folder
      {"/a", "/c", "/a/c"},             // POCO appends even an absolute right side
      {"/a", "c/", "/a/c/"},
  };
  for (const Case& c : cases) EXPECT_EQ(joinPaths(c.left, c.right), c.joined) << c.left << " + " << c.right;
  // The same right side would make the Path operator throw.
  EXPECT_EQ(joinPaths("/a", "b*?"), "/a/b*?");  // not validated
}

}  // namespace
}  // namespace lum::file_system
