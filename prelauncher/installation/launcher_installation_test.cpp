/*
 * Exercises the installation step with fake programs written into scratch folders. A fake program
 * leaves a record of its arguments and working folder, so a test can tell whether it ran and how;
 * the captured log shows which branch was taken. The first tests call version detection, the
 * installer and the legacy uninstaller directly, and the later ones run the whole step through
 * install(). Both kinds rely on the folders, short waits and stepping clock that SetUp prepares.
 */
#include "prelauncher/installation/launcher_installation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <fstream>
#include <ostream>

#include "prelauncher/installation/internal/installed_launcher.h"
#include "prelauncher/installation/internal/launcher_installer.h"
#include "prelauncher/installation/internal/legacy_uninstaller.h"
#include "prelauncher/launch/launch_test_support.h"
#include "prelauncher/launch/launcher_folders.h"
#include "prelauncher/launch/launcher_program_interface.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_user_folders.h"

namespace lum::prelauncher_application {
namespace {

using namespace std::chrono_literals;
namespace fake = prelauncher_testing;
using fundamentals::Version;

// One second to start and 300 ms to finish. The finish time appears in the expected "still running
// after 300 ms" messages, so those texts must change with it.
constexpr ChildProcessWaits kShortWaits{1000ms, 300ms};

// Holds the paths and waits that the tests share. waits_ keeps a pointer to clock_, so both have
// to live in the same fixture object.
class InstallationTest : public ::testing::Test {
 protected:
  // Leaves the launcher and the setup program unwritten, so a test starts with nothing installed
  // and adds just what its case needs. The game program is there for the fallback after a failed
  // installation.
  void SetUp() override {
    fake::clearScratch();
    launcherFolder_ = fake::launcherFolder();
    launcher_ = launcherFolder_ + "/ZODazodezar.exe";
    game_ = fake::gameFolder();
    gameFolder_ = QString::fromStdString(game_.string());
    setup_ = gameFolder_ + "/setup_zodazodezar.exe";
    fake::writeFakeProgram(gameFolder_ + "/game.exe");
    waits_.installer = kShortWaits;
    waits_.legacyUninstaller = kShortWaits;
    waits_.launcherCommand = kShortWaits;
    // The stepping clock moves on by itself when read and the sleeper does not pause, so even a
    // wait that runs into its 5 s time-out ends quickly.
    waits_.launcherExit = {&clock_, 10ms, 5s, fake::noSleep};
  }

  // A setup program that installs a launcher of `version`, or fails with `behaviour`.
  void writeInstallingSetup(const Version& version) {
    // The new launcher is parked beside its final path and the setup script moves it into place.
    // The launcher therefore changes only if the setup program really ran.
    fake::writeFakeProgram(launcher_ + ".new", "", version);
    fake::writeFakeProgram(setup_,
                           "mv \"" + launcher_.toStdString() + ".new\" \"" + launcher_.toStdString() + "\"");
  }

  // Runs the whole step with default options, so the fallback comes from configuration_.
  bool install(bool launcherExisted) {
    return internals::installLauncherIfNeeded(Options{}, game_, configuration_, launcherExisted, waits_);
  }

  QString launcherFolder_;
  QString launcher_;
  // The root is just a starting value; SetUp replaces it before a test body runs.
  file_system::Path game_{"/"};
  QString gameFolder_;
  QString setup_;
  fake::SteppingClock clock_;
  internals::InstallationWaits waits_;
  configuration::LauncherConfiguration configuration_ = fake::makeConfiguration();
  testing::LogCapture log_;
};

// An installed version and whether it counts as outdated against the pre-launcher's own 4.2.0.4.
struct VersionCase {
  const char* name;
  Version installed;
  bool outdated;
};

// Names the case in test listings.
void PrintTo(const VersionCase& testCase, std::ostream* out) { *out << testCase.name; }

class InstalledVersionTest : public InstallationTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(InstalledVersionTest, ComparesTheInstalledVersionWithTheOwnOne) {
  fake::writeFakeProgram(launcher_, "", GetParam().installed);
  const environment::InstalledLauncherStatus status = environment::detectInstalledLauncher(launcherFolder_);
  EXPECT_EQ(status.outdated, GetParam().outdated);
  EXPECT_EQ(status.installedVersion, GetParam().installed);
  // Our own version is spelled out in this text, so raising it means changing this line and
  // rechecking the cases below.
  EXPECT_TRUE(
      log_.contains(fmt::format("Detected ZODazodezar version '{:f}' at '{}'. Pre-launcher version '4.2.0.4'",
                                GetParam().installed, launcherFolder_.toStdString())));
}

INSTANTIATE_TEST_SUITE_P(Versions, InstalledVersionTest,
                         ::testing::Values(VersionCase{"Older", {4, 2, 0, 3}, true},
                                           VersionCase{"Same", {4, 2, 0, 4}, false},
                                           VersionCase{"NewerMinor", {4, 3, 0, 0}, false},
                                           VersionCase{"PatchBeforeBuild", {4, 2, 1, 0}, false},
                                           VersionCase{"OlderMajorNewerMinor", {3, 9, 9, 9}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallationTest, AMissingOrUnreadableLauncherCountsAsOlder) {
  environment::InstalledLauncherStatus status = environment::detectInstalledLauncher(launcherFolder_);
  EXPECT_TRUE(status.outdated);
  EXPECT_EQ(status.installedVersion, Version{});
  EXPECT_TRUE(log_.contains("Detected ZODazodezar not installed at '" + launcherFolder_.toStdString() +
                            "'. Pre-launcher version '4.2.0.4'"));

  fake::writeFakeProgram(launcher_);  // no version information
  status = environment::detectInstalledLauncher(launcherFolder_);
  EXPECT_TRUE(status.outdated);
  EXPECT_EQ(status.installedVersion, Version{});
  EXPECT_TRUE(
      log_.contains("Failed to determine the version of the installed launcher, assuming the launcher is "
                    "an older version. "));
}

// Calls the installer function alone, so neither version detection nor migration takes part.
TEST_F(InstallationTest, RunsTheSetupProgramInTheGameFolder) {
  fake::writeFakeProgram(setup_);
  EXPECT_TRUE(installFromSetup(game_, "setup_zodazodezar.exe", kShortWaits));

  const auto record = fake::readRecord(setup_);
  ASSERT_TRUE(record.hasValue());
  EXPECT_EQ(record.value().arguments, launcher_interface::setupArguments());
  EXPECT_EQ(record.value().workingFolder, gameFolder_);
  EXPECT_TRUE(log_.contains("Launching installer: '" + setup_.toStdString() + "'."));
  EXPECT_TRUE(
      log_.contains("Installer arguments: '/VERYSILENT', '/LOG', '/NORESTART', '/FORCECLOSEAPPLICATIONS'."));
  EXPECT_TRUE(log_.contains("Launcher Installer succeed."));
}

// `behaviour` is the shell code the fake setup program runs, and `error` is the log text that must
// result.
struct InstallerFailureCase {
  const char* name;
  std::string behaviour;
  std::string error;
};

// Names the case in test listings.
void PrintTo(const InstallerFailureCase& testCase, std::ostream* out) { *out << testCase.name; }

class InstallerFailureTest : public InstallationTest,
                             public ::testing::WithParamInterface<InstallerFailureCase> {};

TEST_P(InstallerFailureTest, AnInstallerThatDidNotSucceedFails) {
  fake::writeFakeProgram(setup_, GetParam().behaviour);
  EXPECT_FALSE(installFromSetup(game_, "setup_zodazodezar.exe", kShortWaits));
  EXPECT_TRUE(log_.contains(GetParam().error));
  EXPECT_FALSE(log_.contains("Launcher Installer succeed."));
}

// `exit 5` ends normally with a nonzero code, while `kill -SEGV $$` makes the shell signal itself,
// which is reported as a crash without a code.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, InstallerFailureTest,
    ::testing::Values(InstallerFailureCase{"ExitCode", "exit 5", "Launcher Installer failed. Code: 5."},
                      InstallerFailureCase{"Crash", "kill -SEGV $$", "Launcher Installer crashed. "}),
    [](const auto& info) { return std::string(info.param.name); });

// No setup program is written here, so the failure comes from the start and not from an exit code.
TEST_F(InstallationTest, AMissingInstallerFailsToStart) {
  EXPECT_FALSE(installFromSetup(game_, "setup_zodazodezar.exe", kShortWaits));
  EXPECT_TRUE(log_.contains("Waiting for Launcher Installer start failed. "));
}

TEST_F(InstallationTest, AnInstallerStillRunningFailsAndIsLeftRunning) {
  fake::writeFakeProgram(setup_, fake::keepRunningBehaviour());
  EXPECT_FALSE(installFromSetup(game_, "setup_zodazodezar.exe", kShortWaits));
  EXPECT_TRUE(
      log_.contains("Launcher Installer is still running after 300 ms. Assuming installation failed."));
  // deleteLater takes effect only when such events are delivered, and destroying a QProcess kills
  // its program. Delivering them now shows that the process object was not scheduled for deletion.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(fake::isAlive(fake::runningProgramPid(setup_)));
  // The installer code leaves the program alone, so the test has to end it.
  fake::stopRunningProgram(setup_);
}

// Without a setup program in the game folder the installer falls back to the package. The test
// never creates the package file, since the fake msiexec only records the path it is given.
TEST_F(InstallationTest, InstallsThePackageThroughTheSystemFoldersMsiexec) {
  const QString system32 =
      QString::fromStdString(lum::testing::TemporaryUserFolders::forTheProcess().system()) + "/System32";
  const QString msiexec = system32 + "/msiexec.exe";
  QDir().mkpath(system32);
  // Only the low 8 bits of the code survive: 1603 - 6 * 256 = 67, which is the status expected in
  // the log below.
  fake::writeFakeProgram(msiexec, "exit 1603");

  EXPECT_FALSE(internals::runLauncherInstaller(game_, kShortWaits));
  const auto record = fake::readRecord(msiexec);
  ASSERT_TRUE(record.hasValue());
  EXPECT_EQ(record.value().arguments,
            (QStringList{"/package", gameFolder_ + "/ZODazodezar-4.2.0.4.msi", "/quiet", "/norestart", "/log",
                         launcherFolder_ + "/logs/installer.log"}));
  EXPECT_EQ(record.value().workingFolder, gameFolder_);
  // Exit codes are 8 bits here.
  EXPECT_TRUE(log_.contains(fmt::format("Launcher Installer failed, exit status {}.", 1603 % 256)));
}

// The uninstaller exits with 4 to show that its files are deleted even when it reports a failure,
// as long as it has ended.
TEST_F(InstallationTest, TheLegacyUninstallerRunsAndItsFilesAreDeleted) {
  const QString uninstaller = launcherFolder_ + "/unins000.exe";
  fake::writeFakeProgram(uninstaller, "exit 4");
  // Each temporary stream creates an empty file and closes it at once.
  for (const char* name : {"unins000.dat", "unins000.msg"})
    std::ofstream((launcherFolder_ + "/" + name).toStdString());

  legacy::uninstallLegacyInstaller(file_system::Path(launcherFolder_.toStdString()), kShortWaits);

  const auto record = fake::readRecord(uninstaller);
  ASSERT_TRUE(record.hasValue());
  EXPECT_EQ(record.value().arguments, QStringList{"/VERYSILENT"});
  EXPECT_TRUE(log_.contains("The legacy uninstaller failed. Code: 4."));
  EXPECT_TRUE(log_.contains("Executing 'Remove legacy uninstaller.'."));
  for (const char* name : {"unins000.exe", "unins000.dat", "unins000.msg"}) {
    EXPECT_FALSE(QFile::exists(launcherFolder_ + "/" + name)) << name;
  }
}

// The counterpart of the test above: while the uninstaller still runs, nothing of it is deleted.
TEST_F(InstallationTest, AStillRunningLegacyUninstallerKeepsItsFiles) {
  const QString uninstaller = launcherFolder_ + "/unins000.exe";
  fake::writeFakeProgram(uninstaller, fake::keepRunningBehaviour());
  std::ofstream((launcherFolder_ + "/unins000.dat").toStdString());

  legacy::uninstallLegacyInstaller(file_system::Path(launcherFolder_.toStdString()), kShortWaits);
  // Would destroy the QProcess, and its program with it, had the deleter scheduled that; the check
  // for a live program below depends on this.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  EXPECT_TRUE(log_.contains("The legacy uninstaller is still running after 300 ms. Its files are kept."));
  EXPECT_TRUE(QFile::exists(uninstaller));
  EXPECT_TRUE(QFile::exists(launcherFolder_ + "/unins000.dat"));
  EXPECT_TRUE(fake::isAlive(fake::runningProgramPid(uninstaller)));
  fake::stopRunningProgram(uninstaller);
}

TEST_F(InstallationTest, AFreshInstallationInstallsMigratesFromNothingAndWaits) {
  writeInstallingSetup(fundamentals::ownVersion);

  EXPECT_TRUE(install(false));
  EXPECT_TRUE(fake::readRecord(setup_).hasValue());
  // The migration command goes to the launcher that the setup program has just moved into place,
  // so its record is found under the launcher's path.
  const auto migration = fake::readRecord(launcher_);
  ASSERT_TRUE(migration.hasValue());
  EXPECT_EQ(migration.value().arguments, QStringList{"--launcher-migrate-data-from=0.0.0.0"});
  EXPECT_EQ(migration.value().workingFolder, launcherFolder_);
  EXPECT_TRUE(log_.contains("ZODazodezar is not installed or it is out of date at '" +
                            launcherFolder_.toStdString() + "', version 0.0.0.0. Running the installer."));
  // Either text proves that the wait was reached. Another process of the same user may hold one of
  // the shared mutexes, so the test cannot insist on the first.
  EXPECT_TRUE(log_.contains("Neither ZODazodezar nor DOVazizive are running. Continuing.") ||
              log_.contains("Waiting up to 5s until neither ZODazodezar nor DOVazizive are running."));
}

// The old launcher has no behaviour of its own and is overwritten by the setup program, yet the
// migration must name its version, 4.2.0.3.
TEST_F(InstallationTest, AnOlderLauncherIsUpdatedAndMigratedFromItsVersion) {
  fake::writeFakeProgram(launcher_, "", Version{4, 2, 0, 3});
  writeInstallingSetup(fundamentals::ownVersion);

  EXPECT_TRUE(install(true));
  const auto migration = fake::readRecord(launcher_);
  ASSERT_TRUE(migration.hasValue());
  EXPECT_EQ(migration.value().arguments, QStringList{"--launcher-migrate-data-from=4.2.0.3"});
}

TEST_F(InstallationTest, ACurrentLauncherIsNeitherInstalledNorMigratedButWaitedFor) {
  fake::writeFakeProgram(launcher_, "", Version{4, 3, 0, 0});
  fake::writeFakeProgram(setup_);

  EXPECT_TRUE(install(true));
  EXPECT_FALSE(fake::readRecord(setup_).hasValue());
  EXPECT_FALSE(fake::readRecord(launcher_).hasValue());
  EXPECT_TRUE(log_.contains("Neither ZODazodezar nor DOVazizive are running. Continuing.") ||
              log_.contains("Waiting up to 5s until neither ZODazodezar nor DOVazizive are running."));
}

TEST_F(InstallationTest, AFailedMigrationStillWaitsForTheLauncher) {
  // The installed launcher exits with 7, so the installation succeeds and only the migration
  // command fails.
  fake::writeFakeProgram(launcher_ + ".new", "exit 7", fundamentals::ownVersion);
  fake::writeFakeProgram(setup_,
                         "mv \"" + launcher_.toStdString() + ".new\" \"" + launcher_.toStdString() + "\"");
  // The launcher runs all the while, so the wait must time out.
  const fake::RunningFamilyProgram running(launcher_interface::launcherExecutableName);
  ASSERT_TRUE(running.ready());

  // A failed migration and a timed-out wait are both logged without changing the answer.
  EXPECT_TRUE(install(false));
  EXPECT_TRUE(log_.contains("Failed to run the command to migrate data. "));
  EXPECT_TRUE(log_.contains("ZODazodezar command returned error: 7."));
  EXPECT_TRUE(log_.contains("Waiting up to 5s until neither ZODazodezar nor DOVazizive are running."));
  EXPECT_TRUE(log_.contains("An exception occurred while waiting. Will run ZODazodezar anyway."));
}

TEST_F(InstallationTest, AFailedInstallationStartsTheGame) {
  fake::writeFakeProgram(setup_, "exit 1");

  EXPECT_FALSE(install(false));
  EXPECT_TRUE(log_.contains("Failed to install ZODazodezar! Falling back to launching the game."));
  // The game is started detached and nobody waits for it to finish, so its record may appear a
  // little later.
  EXPECT_TRUE(fake::waitForRecord(gameFolder_ + "/game.exe").hasValue());
  // A failed installation returns before the wait for the launcher.
  EXPECT_FALSE(log_.contains("Neither ZODazodezar nor DOVazizive are running."));
}

// The launcher has our own version, so no installer is needed in either call and the setup
// program's presence is the one thing that changes.
TEST_F(InstallationTest, TheLegacyUninstallerRunsOnlyWithoutASetupProgram) {
  const QString uninstaller = launcherFolder_ + "/unins000.exe";
  fake::writeFakeProgram(launcher_, "", fundamentals::ownVersion);
  fake::writeFakeProgram(uninstaller);
  fake::writeFakeProgram(setup_);

  EXPECT_TRUE(install(true));
  EXPECT_FALSE(fake::readRecord(uninstaller).hasValue());

  // With the setup program gone the same call runs the uninstaller and then deletes it.
  QFile::remove(setup_);
  EXPECT_TRUE(install(true));
  EXPECT_TRUE(fake::readRecord(uninstaller).hasValue());
  EXPECT_FALSE(QFile::exists(uninstaller));
}

}  // namespace
}  // namespace lum::prelauncher_application
