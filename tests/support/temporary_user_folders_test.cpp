#include "tests/support/temporary_user_folders.h"

#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace lum::testing {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

bool isFolder(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isDir(); }

TEST(TemporaryUserFoldersTest, NamesThreeFoldersOfItsOwnAndGivesTheEarlierValuesBack) {
  ::setenv("LOCALAPPDATA", "/tmp/earlier-local", 1);
  ::setenv("PROGRAMDATA", "", 1);
  ::unsetenv("SystemRoot");
  std::string root;
  {
    const TemporaryUserFolders folders;
    root = folders.root();
    EXPECT_EQ(variable("LOCALAPPDATA"), folders.perUser());
    EXPECT_EQ(variable("PROGRAMDATA"), folders.allUsers());
    EXPECT_EQ(variable("SystemRoot"), folders.system());
    for (const std::string& folder : {folders.perUser(), folders.allUsers(), folders.system()}) {
      EXPECT_EQ(folder.rfind(root + "/", 0), 0u) << folder;
      EXPECT_TRUE(isFolder(folder)) << folder;
    }
    {
      const TemporaryUserFolders inner;
      EXPECT_EQ(variable("PROGRAMDATA"), inner.allUsers());
      EXPECT_NE(inner.root(), root);
    }
    EXPECT_EQ(variable("PROGRAMDATA"), folders.allUsers());
  }
  EXPECT_EQ(variable("LOCALAPPDATA"), "/tmp/earlier-local");
  EXPECT_EQ(variable("PROGRAMDATA"), "");
  EXPECT_EQ(variable("SystemRoot"), std::nullopt);
  EXPECT_FALSE(isFolder(root));
}

TEST(TemporaryUserFoldersTest, TheProcessKeepsOneSetOfFolders) {
  const TemporaryUserFolders& folders = TemporaryUserFolders::forTheProcess();
  EXPECT_EQ(&TemporaryUserFolders::forTheProcess(), &folders);
  EXPECT_EQ(variable("LOCALAPPDATA"), folders.perUser());
  EXPECT_EQ(variable("PROGRAMDATA"), folders.allUsers());
  EXPECT_EQ(variable("SystemRoot"), folders.system());
  EXPECT_TRUE(isFolder(folders.allUsers()));
}

}  // namespace
}  // namespace lum::testing
