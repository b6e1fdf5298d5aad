/*
 * Checks the data folders, the executable's folder and the client's file paths by steering the
 * environment variables they are derived from. ScopedVariable changes a variable for one scope and
 * then puts the former state back, so a test leaves the process environment as it found it, and
 * nested scopes decide which value is in force. Failure cases also capture the log, because a
 * folder that cannot be obtained shows up there as well as in the result.
 */
#include "foundation/environment/known_folders.h"

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "foundation/environment/client_files.h"
#include "foundation/environment/environment_settings.h"
#include "tests/support/log_capture.h"

namespace lum::environment {
namespace {

// Sets (or, with nullptr, unsets) a variable for the scope and restores it afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // The text is copied because setenv or unsetenv may invalidate the pointer from getenv. A
    // variable that was not set leaves old_ without a value, which the destructor tells apart from
    // one that was set to an empty string.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Taken from the build's setting, so the expected paths hold for whichever store folder name is
// configured.
const std::string kStore = internals::storeFolderName();

TEST(KnownFoldersTest, ClientFolderIsBelowTheAllUsersFolderFromProgramData) {
  ScopedVariable programData("PROGRAMDATA", "/tmp/h9-all-users");
  EXPECT_EQ(allUsersDataPath(), "/tmp/h9-all-users");
  EXPECT_EQ(storeProgramDataPath(), "/tmp/h9-all-users/" + kStore);
  EXPECT_EQ(clientProgramDataPath(), "/tmp/h9-all-users/" + kStore + "/Corvane");
}

TEST(KnownFoldersTest, AllUsersFolderExpandsVariablesAndFallsBackWhenProgramDataIsEmpty) {
  ScopedVariable root("LUM_TEST_DATA_ROOT", "/tmp/h9-root");
  {
    ScopedVariable programData("PROGRAMDATA", "$LUM_TEST_DATA_ROOT/data");
    EXPECT_EQ(allUsersDataPath(), "/tmp/h9-root/data");
  }
  // An empty value counts as unset, which leads to the fixed folder and not to an empty path.
  ScopedVariable programData("PROGRAMDATA", "");
  EXPECT_EQ(allUsersDataPath(), "/var/lib");
}

TEST(KnownFoldersTest, ShellFolderWithoutAnAnswerFallsBackToTheVariable) {
  // platformShellFolder answers only for kCsidlCommonAppData, so this other identifier forces the
  // use of the variable.
  constexpr std::int32_t kFolderWithoutStandIn = 0x0005;
  ScopedVariable set("LUM_TEST_FOLDER", "/tmp/h9-folder");
  EXPECT_EQ(shellFolderPath(kFolderWithoutStandIn, "LUM_TEST_FOLDER"), "/tmp/h9-folder");
  // Destruction runs in reverse order: this object first restores "/tmp/h9-folder", then the one
  // above restores the state from before the test.
  ScopedVariable unset("LUM_TEST_FOLDER", nullptr);
  EXPECT_THROW(shellFolderPath(kFolderWithoutStandIn, "LUM_TEST_FOLDER"), Poco::NotFoundException);
}

TEST(KnownFoldersTest, LocalAppDataFollowsTheVariablesInOrder) {
  ScopedVariable local("LOCALAPPDATA", "/tmp/h9-local");
  ScopedVariable xdg("XDG_DATA_HOME", "/tmp/h9-xdg");
  ScopedVariable home("HOME", "/tmp/h9-home");
  EXPECT_EQ(localAppDataPath(), "/tmp/h9-local");
  EXPECT_EQ(clientLocalAppDataPath(), "/tmp/h9-local/" + kStore + "/Corvane");
  {
    ScopedVariable emptyLocal("LOCALAPPDATA", "");
    EXPECT_EQ(localAppDataPath(), "/tmp/h9-xdg");
    // HOME is reached only once both earlier variables are empty or unset, and it alone gets
    // "/.local/share" appended.
    ScopedVariable noXdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(localAppDataPath(), "/tmp/h9-home/.local/share");
  }
}

TEST(KnownFoldersTest, LocalAppDataThatCannotBeObtainedIsEmptyWithAnError) {
  ScopedVariable local("LOCALAPPDATA", nullptr);
  ScopedVariable xdg("XDG_DATA_HOME", nullptr);
  ScopedVariable home("HOME", nullptr);
  lum::testing::LogCapture capture;
  EXPECT_EQ(localAppDataPath(), "");
  ASSERT_EQ(capture.lines().size(), 1u);
  // The error number is 0x80004005 read as a signed 32-bit value.
  EXPECT_TRUE(capture.contains(
      "Failed to get known directory path for Folder ID '{F1B32785-6FBA-4FCF-9D55-7B8E7F157091}', error "
      "-2147467259."));
}

TEST(KnownFoldersTest, ExecutableDirectoryHoldsThisTest) {
  const std::string folder = executableDirectory();
  ASSERT_FALSE(folder.empty());
  // The trailing slash matters to callers, which append a file name directly, as the next check
  // does.
  EXPECT_EQ(folder.back(), '/');
  // The shell's "test -x" exits with 0 when the file exists and is executable. This ties the test
  // to a binary named environment_test.
  EXPECT_EQ(std::system(("test -x '" + folder + "environment_test'").c_str()), 0) << folder;
}

TEST(ClientFilesTest, ItemsAreAppendedToTheClientFolder) {
  ScopedVariable programData("PROGRAMDATA", "/tmp/h9-all-users");
  const auto path = clientFolderItemPath(kEnvironmentSettingsFileName);
  ASSERT_TRUE(path.hasValue());
  EXPECT_EQ(path.value(), "/tmp/h9-all-users/" + kStore + "/Corvane/environment.json");
}

TEST(ClientFilesTest, UnknownAllUsersFolderCountsAsMissingFilesWithOneError) {
  lum::testing::LogCapture capture;
  // One failure is a Poco exception and the other a standard one, so both kinds must end in a
  // missing path and neither may escape.
  for (const auto& failure :
       {std::function<std::string()>(
            []() -> std::string { throw Poco::NotFoundException("ALLUSERSPROFILE"); }),
        std::function<std::string()>([]() -> std::string { throw std::runtime_error("no folder"); })}) {
    // Clearing in each round keeps the count of one line from including the round before.
    capture.clear();
    const auto path = internals::clientFolderItemPath(kEnvironmentSettingsFileName, failure);
    EXPECT_FALSE(path.hasValue());
    ASSERT_EQ(capture.lines().size(), 1u) << ::testing::PrintToString(capture.texts());
    EXPECT_EQ(capture.lines().front().priority, Poco::Message::PRIO_ERROR);
    EXPECT_TRUE(capture.contains("Could not find the store client's folder for 'environment.json'."));

    capture.clear();
    // A missing path gives default settings, here 10 log files, and must not add a second line to
    // the error already logged.
    const EnvironmentSettings settings = internals::loadEnvironmentSettings(path);
    EXPECT_EQ(settings.maxLogFiles, 10u);
    EXPECT_TRUE(capture.lines().empty());
  }
}

}  // namespace
}  // namespace lum::environment
