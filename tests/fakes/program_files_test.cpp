/*
 * Checks version parsing and the patched copies of the fake program. Versions are read back
 * through getFileVersion, the project's own reader, so the bytes written must be where that reader
 * looks. Each copying test works in a temporary folder of its own, which QTemporaryDir removes
 * afterwards.
 */
#include "tests/fakes/program_files.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <stdexcept>

#include "foundation/platform/file_version.h"

namespace lum::testing {
namespace {

using fundamentals::Version;

// The refused texts cover too few and too many parts, an empty part, one past the 16-bit limit, a
// trailing blank and no text at all.
TEST(ParseVersionTest, AcceptsOnlyFourSixteenBitParts) {
  const struct {
    const char* text;
    std::optional<Version> expected;
  } cases[] = {
      {"4.2.0.4", Version{4, 2, 0, 4}},
      {"0.0.0.0", Version{0, 0, 0, 0}},
      {"65535.1.2.3", Version{65535, 1, 2, 3}},
      {"4.2.0", std::nullopt},
      {"4.2.0.4.1", std::nullopt},
      {"4.2..4", std::nullopt},
      {"65536.0.0.0", std::nullopt},
      {"4.2.0.4 ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(parseVersion(testCase.text), testCase.expected) << testCase.text;
  }
}

class ProgramCopyTest : public ::testing::Test {
 protected:
  // Only builds the name; nothing is created on disk.
  std::string path(const char* name) const { return (folder_.path() + "/" + name).toStdString(); }

  QTemporaryDir folder_;
};

TEST_F(ProgramCopyTest, CopyCarriesTheGivenVersionAndStillRuns) {
  // The folder "sub" does not exist yet, so the copy has to create it.
  const std::string copy = path("sub/ZODazodezar.exe");
  installProgramCopy(LUM_FAKE_PROGRAM, copy, Version{4, 2, 0, 3});

  const file_system::FixedFileInfo info = file_system::getFileVersion(copy);
  EXPECT_EQ(file_system::fileVersionOf(info), (Version{4, 2, 0, 3}));
  EXPECT_EQ(info.productVersionMs, info.fileVersionMs);
  EXPECT_EQ(info.productVersionLs, info.fileVersionLs);

  QProcess program;
  // With an empty environment the record variable is unset, so the copy writes no record.
  program.setProcessEnvironment(QProcessEnvironment());
  program.start(QString::fromStdString(copy), QStringList());
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  // No behaviour file lies beside the copy, so it ends at once with 0; patching the version must
  // not have damaged the executable.
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

TEST_F(ProgramCopyTest, CopyWithoutVersionKeepsTheBuiltOne) {
  const std::string copy = path("DOVazizive.exe");
  installProgramCopy(LUM_FAKE_PROGRAM, copy);
  EXPECT_EQ(file_system::fileVersionOf(file_system::getFileVersion(copy)), (Version{1, 0, 0, 0}));
}

TEST_F(ProgramCopyTest, ReplacesAnExistingFile) {
  const std::string copy = path("ZODazodezar.exe");
  installProgramCopy(LUM_FAKE_PROGRAM, copy, Version{4, 2, 0, 3});
  installProgramCopy(LUM_FAKE_PROGRAM, copy, Version{4, 3, 0, 0});
  EXPECT_EQ(file_system::fileVersionOf(file_system::getFileVersion(copy)), (Version{4, 3, 0, 0}));
}

TEST_F(ProgramCopyTest, FileWithoutVersionBlockIsRefused) {
  // The file is readable but too short to hold a version block, so the search finds nothing; the
  // missing file below already fails at reading.
  const std::string plain = path("plain.exe");
  std::ofstream(plain) << "no version here";
  EXPECT_THROW(setFileVersion(plain, Version{1, 2, 3, 4}), std::runtime_error);
  EXPECT_THROW(setFileVersion(path("missing.exe"), Version{1, 2, 3, 4}), std::runtime_error);
}

}  // namespace
}  // namespace lum::testing
