/*
 * Fixes what the attribute functions mean on Linux, where read-only is a missing write bit of the
 * owner and hidden is a name with a leading dot. The tests set modes in a temporary tree, call a
 * function and read the mode and the log again. Some compare the whole log in order, which checks
 * the sequence of clearing, adding and restoring and not just the final mode.
 */
#include "foundation/file_system/file_attributes.h"

#include <Poco/Logger.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/file_system/file_system_errors.h"
#include "foundation/file_system/file_system_test_support.h"
#include "tests/support/log_capture.h"

namespace lum::file_system {
namespace {

using testing::modeOf;
using testing::setMode;

class FileAttributesTest : public ::testing::Test {
 protected:

  std::vector<std::string> texts() const {
    std::vector<std::string> texts;
    // The log prefix ends in a bracket, a colon and a space, and the 3 steps over them: "[x]:
    // done" becomes "done".
    for (const auto& line : capture_.lines()) texts.push_back(line.text.substr(line.text.find("]: ") + 3));
    return texts;
  }

  testing::TemporaryTree tree_;
  testing::FileSystemChannels channels_;
  lum::testing::LogCapture capture_;
};

TEST_F(FileAttributesTest, ReadOnlyIsTheOwnersWriteBit) {
  const std::string file = tree_.writeFile("file");
  struct Case {
    mode_t mode;
    bool readOnly;
  };
  // 0466 lets group and others write but not the owner, so it is read-only. 0200 lets the owner
  // write without reading, so it is not.
  for (const Case testCase : std::vector<Case>{{0644, false}, {0444, true}, {0466, true}, {0200, false}}) {
    setMode(file, testCase.mode);
    EXPECT_EQ(isReadOnly(file), testCase.readOnly) << std::oct << testCase.mode;
    EXPECT_EQ((getAttributes(file) & kReadOnlyAttribute) != 0, testCase.readOnly)
        << std::oct << testCase.mode;
  }
}

TEST_F(FileAttributesTest, HiddenMeansADotName) {
  // Masking first keeps the other attribute bits out of the comparison.
  EXPECT_EQ(getAttributes(tree_.writeFile(".hidden")) & kHiddenAttribute, kHiddenAttribute);
  const std::string visible = tree_.writeFile("visible");
  EXPECT_EQ(getAttributes(visible) & kHiddenAttribute, 0u);
  // The name is what hides an entry on Linux, and it is kept.
  setHidden(visible);
  // The file is still found under its old name, so setHidden did not rename it.
  EXPECT_EQ(testing::readContents(visible), "contents");
}

TEST_F(FileAttributesTest, MissingEntriesAreAttributeErrors) {
  const std::string missing = tree_.path("missing");
  const std::string prefix = "Failed setting flag on file '" + missing + "'.\nSpecific Reason: ";
  const std::string reason = prefix + "Could not get the current attributes, error code: 2.";
  // These four read the attributes first and so fail with the same reason. addFilePermissions is
  // not among them: it asks isReadOnly, which does not throw, and fails at a later step with
  // another reason.
  for (const auto& call : std::vector<void (*)(const std::string&)>{
           [](const std::string& path) { getAttributes(path); },
           [](const std::string& path) { setReadOnly(path, true); },
           [](const std::string& path) { setHidden(path); },
           [](const std::string& path) { makeWritable(path); },
       }) {
    try {
      call(missing);
      // ADD_FAILURE records the failure and lets the loop go on to the remaining calls, whereas
      // FAIL would leave the test.
      ADD_FAILURE() << "no error";
    } catch (const AttributeError& error) {
      EXPECT_EQ(error.message(), reason);
    }
  }
}

TEST_F(FileAttributesTest, UnreadableReadOnlyAttributeDefaultsToFalse) {
  const std::string missing = tree_.path("missing");
  EXPECT_FALSE(isReadOnly(missing));
  ASSERT_EQ(capture_.lines().size(), 1u);
  EXPECT_EQ(capture_.lines()[0].priority, Poco::Message::PRIO_ERROR);
  EXPECT_TRUE(
      texts()[0].starts_with("Failed to determine read-only attribute, defaulting to false. Error Message: "
                             "Failed setting flag on file '" +
                             missing + "'."));
}

TEST_F(FileAttributesTest, SetReadOnlyTouchesOnlyTheOwnersWriteBit) {
  const std::string file = tree_.writeFile("file");
  // The owner's digit goes from 6 to 4 and back, while the leading 6, the set-user and set-group
  // bits, and the other digits have to survive both changes.
  setMode(file, 06654);
  setReadOnly(file, true);
  EXPECT_EQ(modeOf(file), 06454);
  setReadOnly(file, false);
  EXPECT_EQ(modeOf(file), 06654);
  EXPECT_EQ(texts(), (std::vector<std::string>{"The file '" + file + "' read-only flag was set.",
                                               "The file '" + file + "' read-only flag was unset."}));
}

TEST_F(FileAttributesTest, SetReadOnlyInTheWantedStateChangesAndLogsNothing) {
  const std::string file = tree_.writeFile("file");
  setMode(file, 0444);
  // 0444 already lacks the owner's write bit and 0640 already has it, so each call returns before
  // it writes.
  setReadOnly(file, true);
  setMode(file, 0640);
  setReadOnly(file, false);
  EXPECT_EQ(modeOf(file), 0640);
  EXPECT_TRUE(capture_.lines().empty());
}

TEST_F(FileAttributesTest, ALinkIsNeverChangedThroughItsTarget) {
  const std::string target = tree_.writeFile("target");
  setMode(target, 0444);
  const std::string link = tree_.makeLink("link", target);

  // The link itself has no mode of its own to be read-only with.
  EXPECT_FALSE(isReadOnly(link));
  // The link counts as not read-only, so this call gets past the early return and fails at the
  // write.
  EXPECT_THROW(setReadOnly(link, true), AttributeError);
  // Both calls return without an error, and the target keeps 0444: the permission is not added
  // through the link.
  makeWritable(link);
  addFilePermissions(link);
  EXPECT_EQ(modeOf(target), 0444);
}

TEST_F(FileAttributesTest, Writability) {
  const std::string file = tree_.writeFile("file");
  struct Case {
    mode_t mode;
    bool writable;
  };
  // 0066 gives write permission to group and others, which does not count; 0200 is enough, as the
  // owner's bit alone decides.
  for (const Case testCase : std::vector<Case>{{0644, true}, {0200, true}, {0444, false}, {0066, false}}) {
    setMode(file, testCase.mode);
    EXPECT_EQ(isWritable(file), testCase.writable) << std::oct << testCase.mode;
  }
  EXPECT_FALSE(isWritable(tree_.path("missing")));
  // QFileInfo follows the link, finds no target and so reports no permissions.
  EXPECT_FALSE(isWritable(tree_.makeLink("dangling", tree_.path("missing"))));
}

TEST_F(FileAttributesTest, MakeWritableNeverOpensUpToGroupOrOthers) {
  const std::string file = tree_.writeFile("file");
  const std::string folder = tree_.makeFolder("folder");
  setMode(file, 0440);
  setMode(folder, 03555);

  makeWritable(file);
  makeWritable(folder);
  // Just the owner's bit 0200 is added: 0440 becomes 0640, and 03555 becomes 03755 with its
  // set-group and sticky bits kept.
  EXPECT_EQ(modeOf(file), 0640);
  EXPECT_EQ(modeOf(folder), 03755);
  EXPECT_TRUE(capture_.contains("]: The file '" + file + "' is now writable by user, group, and other."));
}

TEST_F(FileAttributesTest, AddFilePermissionsRestoresTheReadOnlyAttribute) {
  const std::string file = tree_.writeFile("file");
  setMode(file, 0444);
  addFilePermissions(file);
  EXPECT_EQ(modeOf(file), 0444);
  // Clearing the attribute sets the owner's write bit, so the permission is then found to be there
  // already. The function returns early, and the guard still puts the attribute back.
  EXPECT_EQ(texts(), (std::vector<std::string>{
                         "The file '" + file + "' read-only flag was unset.",
                         "File '" + file + "' already has the requested permissions (0x2) set.",
                         "Executing 'Restore Read Only Attribute'.",
                         "The file '" + file + "' read-only flag was set.",
                     }));
}

TEST_F(FileAttributesTest, AddFilePermissionsOnAWritableFileOnlyLogs) {
  const std::string file = tree_.writeFile("file");
  setMode(file, 0600);
  addFilePermissions(file);
  EXPECT_EQ(modeOf(file), 0600);
  // The guard announces itself even here, because its action is what checks whether there is
  // something to restore.
  EXPECT_EQ(texts(), (std::vector<std::string>{
                         "File '" + file + "' already has the requested permissions (0x2) set.",
                         "Executing 'Restore Read Only Attribute'.",
                     }));
}

TEST_F(FileAttributesTest, AddFilePermissionsFailureNamesTheQtError) {
  const std::string missing = tree_.path("missing");
  try {
    // isReadOnly logs the unreadable path and answers false, so the call goes on until adding the
    // permission fails. The text and code in the message come from that failure.
    addFilePermissions(missing);
    FAIL() << "no error";
  } catch (const AttributeError& error) {
    EXPECT_EQ(error.message(),
              "Failed setting flag on file '" + missing +
                  "'.\nSpecific Reason: Could not add permissions '0x2': No such file or directory "
                  "(code: 13)");
  }
}

}  // namespace
}  // namespace lum::file_system
