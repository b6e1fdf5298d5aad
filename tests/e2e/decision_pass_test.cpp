// The decision pass end to end: the built RADeveveveroru runs in a temporary game folder against fake
// programs of the launcher family, and each scenario checks how the process ended, which programs ran
// with exactly which arguments and working folders, the key log lines and the files left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/game_folder.h"
#include "tests/support/whole_match.h"

namespace lum::testing {
namespace {

using fundamentals::Version;
using std::chrono::milliseconds;

// Generous bounds for sanitizer builds; an ordinary scenario ends well within a second.
constexpr milliseconds kPassLimit{30000};
// Given to settledRecords after the pass has ended. A program that the pass leaves running may
// write its record a little later than the pre-launcher exits, so the records need a wait of their
// own.
constexpr milliseconds kRecordsLimit{5000};

// Each of these is set to a dummy value in the pre-launcher's environment and must be absent from
// the environment of every program it starts. A name added here is both set and checked without
// further changes.
constexpr const char* kQtVariables[] = {"QT_D3CREATE_MULTITHREADED", "QT_DISABLE_WIN_FONTS", "QT_OPENGL",
                                        "QT_OPENGL_BUGLIST",         "QT_PLUGIN_PATH",       "QT_QPA_PLATFORM_PLUGIN_PATH"};
// A fake takes hold of this name through its "run: mutex" line, so the text has to equal the name
// the pass looks for. If the two drift apart, the pass does not wait and the "Waiting up to 5s"
// log line is missing. The C++ escape leaves a single backslash in the name.
constexpr char kLauncherMutex[] = "Local\\LUM_LAUNCHER_LAUNCHER_SINGLE_INSTANCE_MUTEX";
constexpr char kUpdaterMutex[] = "Local\\LUM_LAUNCHER_UPDATER_SINGLE_INSTANCE_MUTEX";
// Presence of this file is part of the outcome: the verify option leaves it alone, while a skip, a
// headless start, a stale file and a malformed file all end with it deleted.
constexpr char kNonInitialFile[] = "{install}/config/non-initial-launch.json";
// Both fields have to agree with the game's configuration, which is game 1234 on steam. The stale
// scenario changes only the platform, to epic, and that is enough for the file to be ignored.
constexpr char kMatchingNonInitialFile[] = R"({"gameId": "1234", "platform": "steam"})";

// One program run. "{uuid}" in an argument stands for any UUID (the session identifier).
struct ExpectedRun {
  // Paths and working folders may hold "{pid}" as well as the folder placeholders, since
  // runScenario expands them with its own helper. Arguments go through folder.expand alone, so
  // "{pid}" is not replaced there.
  std::string path;
  std::vector<std::string> arguments;
  std::string workingDirectory;
};

// The argument list is compared whole, so this also states that the verify run gets none of the
// user's forwarded arguments.
ExpectedRun verifyRun() { return {"{install}/ZODazodezar.exe", {"--launcher-verify"}, "{install}"}; }

ExpectedRun migrationRun(const std::string& from) {
  return {"{install}/ZODazodezar.exe", {"--launcher-migrate-data-from=" + from}, "{install}"};
}

// Arguments are compared by position, so `extra` must list them in the order the pass emits them:
// its own flags such as --launcher-first-launch or --launcher-headless, then the fallback option,
// then the forwarded arguments. With {"--launcher-first-launch", "fwd"} the launcher is expected
// to get four arguments.
ExpectedRun launcherStart(std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments{"--launcher-game-directory={game}", "--launcher-session-identifier={uuid}"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return {"{install}/ZODazodezar.exe", arguments, "{install}"};
}

// This is the configured fallback edition. Only forwarded arguments belong in the list; options
// for the pre-launcher itself are consumed. A crash run with "--launcher-fallback=deluxe" and
// "fwd" still expects this program with just "fwd".
ExpectedRun gameRun(std::vector<std::string> arguments = {}) {
  return {"{game}/bin/Game.exe", std::move(arguments), "{game}/bin"};
}

// The silent switches are part of the contract with the setup program, and they are compared
// exactly and in order.
ExpectedRun setupRun() {
  return {"{game}/setup_zodazodezar.exe", {"/VERYSILENT", "/LOG", "/NORESTART", "/FORCECLOSEAPPLICATIONS"}, "{game}"};
}

// Used when the game folder holds a .msi package and no setup program. The installer log goes
// below the install folder, although the working folder is the game's.
ExpectedRun msiexecRun() {
  return {"{system}/msiexec.exe",
          {"/package", "{game}/ZODazodezar-4.2.0.4.msi", "/quiet", "/norestart", "/log",
           "{install}/logs/installer.log"},
          "{game}"};
}

// A fatal signal sent from outside once a fake has recorded its call in the given mode.
struct Interruption {
  // Compared with FakeRecord::mode. The signal waits for such a record, so that it hits the
  // pre-launcher while it is waiting for that program and not during start-up.
  std::string mode;
  // Sent to the pre-launcher, not to the fake whose record was awaited.
  int signal;
};

// One row of the tables below, carried out by DecisionPassTest::runScenario. The rows use
// designated initializers, which must follow the declaration order, and they leave out the members
// that have defaults. A new member therefore needs a default, or every row has to name it.
struct Scenario {
  // Becomes the last part of the test's name through scenarioName, so it must be unique within its
  // table and consist of characters that GoogleTest accepts there, such as letters and digits.
  const char* name;
  // A plain function pointer, so the lambdas in the tables cannot capture anything. It is called
  // before the pre-launcher is spawned, and fakes that it starts are not counted in `runs`.
  void (*arrange)(TestGameFolder&);
  std::vector<std::string> arguments;
  ProcessEnd end;
  // The complete list in starting order. An additional program fails the scenario just as a
  // missing one does, and an empty list says that nothing may be started.
  std::vector<ExpectedRun> runs;  // after the fakes that `arrange` started
  // "{pid}" stands for the process identifier of the first fake that `arrange` started.
  std::vector<std::string> logLines;
  // Searched as substrings, so a short text excludes more: "Starting ZODazodezar" also rules out
  // the data migration line and the line that announces the program.
  std::vector<std::string> absentLogLines = {};
  std::vector<std::string> presentFiles = {};
  std::vector<std::string> missingFiles = {};
  // Without a value the pre-launcher runs undisturbed to its own end.
  std::optional<Interruption> interruption = std::nullopt;
  // Files that a program left running makes after the pre-launcher has ended.
  std::vector<std::string> laterFiles = {};
};

void currentLauncher(TestGameFolder& folder) { folder.installLauncher({4, 2, 0, 4}); }

// A parent sees only the low eight bits of an exit code, and ProcessEnd::exitCode applies the same
// mask. The four negative codes below are thus compared as 255, 254, 253 and 252.
const ProcessEnd kSuccess = ProcessEnd::exitCode(0);
const ProcessEnd kInstallFailed = ProcessEnd::exitCode(-1);
const ProcessEnd kVerifyFailed = ProcessEnd::exitCode(-2);
const ProcessEnd kStartFailed = ProcessEnd::exitCode(-3);
const ProcessEnd kSkipFailed = ProcessEnd::exitCode(-4);

// Read together, the rows fix the order of the pass: installer or legacy uninstaller first, then
// migration after an installation, then verification, then the launcher. When installation,
// verification or the launcher's start fails, the game is started instead and the exit code tells
// which step it was. A migration failure alone does not divert the pass.
const Scenario kScenarios[] = {
    {.name = "VerifyOptionReadsNothingAndStartsNothing",
     .arrange =
         [](TestGameFolder& folder) {
           // Everything needed for a normal start is in place, and the command line also asks for
           // a skip and a crash. The empty list of runs therefore shows that the verify option
           // wins over both.
           currentLauncher(folder);
           // A pass that looked at this file would delete it, as the skip scenario shows, so
           // finding it afterwards proves that it was not touched.
           folder.writeFile(kNonInitialFile, kMatchingNonInitialFile);
         },
     .arguments = {"--launcher-verify", "--launcher-skip", "--launcher-crash-signal"},
     .end = kSuccess,
     .runs = {},
     .logLines = {"Verification successful."},
     .absentLogLines = {"Reading the launcher game configuration file", "Triggering a signal crash"},
     .presentFiles = {kNonInitialFile}},

    {.name = "SkipStartsTheGameWithTheForwardedArguments",
     .arrange =
         [](TestGameFolder& folder) {
           // With a usable launcher in place, only the skip option can be the reason that the
           // launcher does not run.
           currentLauncher(folder);
           // The file is used up even though the launcher is skipped; otherwise it would still be
           // there for the next start.
           folder.writeFile(kNonInitialFile, kMatchingNonInitialFile);
         },
     .arguments = {"--launcher-skip", "-foo", "bar"},
     .end = kSuccess,
     .runs = {gameRun({"-foo", "bar"})},
     .logLines = {"Skipping ZODazodezar due to commandline options.", "The game was launched under PID "},
     .absentLogLines = {"Starting ZODazodezar"},
     .missingFiles = {kNonInitialFile}},

    {.name = "SkipStartsTheEditionOfTheFallbackOption",
     .arrange = [](TestGameFolder&) {},
     .arguments = {"--launcher-skip", "--launcher-fallback=deluxe"},
     .end = kSuccess,
     .runs = {{"{game}/bin/deluxe/GameDeluxe.exe", {}, "{game}/bin/deluxe"}},
     .logLines = {"Skipping ZODazodezar due to commandline options."}},

    {.name = "SkipWithAnUnknownFallbackStartsTheConfiguredOne",
     .arrange = [](TestGameFolder&) {},
     .arguments = {"--launcher-skip", "--launcher-fallback=ultimate", "x"},
     .end = kSuccess,
     .runs = {gameRun({"x"})},
     .logLines = {"Failed to adapt arguments before directly starting the game. Error: "}},

    {.name = "SkipUsesAnAbsoluteGameFolderAsItIs",
     .arrange =
         [](TestGameFolder& folder) {
           // Replaces the configuration of the test folder. "{root}" has to be expanded here
           // because the pre-launcher reads the file as it stands; the braces of the JSON itself
           // pass through unchanged.
           folder.writeFile("{game}/launcher-configuration.json",
                            folder.expand(R"({"revision": 2, "gameId": "1234", "platform": "steam",
                                "fallback": "standard", "editions": [{"edition": "standard",
                                "executable": {"directoryPath": "{root}/elsewhere/game", "fileName": "Game.exe"}}]})"));
           // The game sits outside the game folder, so a pass that joined the configured path to
           // the game folder would not find it.
           folder.installFake("{root}/elsewhere/game/Game.exe", "");
         },
     .arguments = {"--launcher-skip"},
     .end = kSuccess,
     .runs = {{"{root}/elsewhere/game/Game.exe", {}, "{root}/elsewhere/game"}},
     .logLines = {"The game was launched under PID "}},

    {.name = "SkipFailsWhenTheGameCannotStart",
     .arrange = [](TestGameFolder& folder) { folder.removeFile("{game}/bin/Game.exe"); },
     .arguments = {"--launcher-skip"},
     .end = kSkipFailed,
     .runs = {},
     .logLines = {"Failed to launch game!"}},

    {.name = "CurrentLauncherIsVerifiedAndStartedWithTheForwardedArguments",
     .arrange =
         [](TestGameFolder& folder) {
           // The command line below names the fallback twice, once with "=" and once as two
           // arguments. The last one wins, and the launcher gets it once, in the "=" form and
           // ahead of "extra" and "-x".
           currentLauncher(folder);
           // Present but not needed: nothing is installed.
           folder.installFake("{game}/setup_zodazodezar.exe", "run: install-launcher 4.2.0.4\n");
         },
     .arguments = {"--launcher-fallback=deluxe", "extra", "-x", "--launcher-fallback", "two"},
     .end = kSuccess,
     .runs = {verifyRun(), launcherStart({"--launcher-fallback=two", "extra", "-x"})},
     .logLines = {"ZODazodezar executable does exist at '{install}/ZODazodezar.exe'.",
                  "Detected ZODazodezar version '4.2.0.4' at '{install}'. Pre-launcher version '4.2.0.4'",
                  "Neither ZODazodezar nor DOVazizive are running. Continuing.",
                  "ZODazodezar command was successful.", "Successfully ran ZODazodezar with PID "},
     .absentLogLines = {"Running the installer.", "Starting ZODazodezar data migration."}},

    {.name = "NewerLauncherIsNeitherInstalledNorMigrated",
     .arrange =
         [](TestGameFolder& folder) {
           folder.installLauncher({4, 2, 1, 0});
           // Would show up as an additional run if the pass took any difference in version as a
           // reason to install.
           folder.installFake("{game}/setup_zodazodezar.exe", "run: install-launcher 4.2.0.4\n");
         },
     .arguments = {},
     .end = kSuccess,
     .runs = {verifyRun(), launcherStart()},
     .logLines = {"Detected ZODazodezar version '4.2.1.0' at '{install}'."}},

    {.name = "MissingLauncherIsInstalledBySetupAndStartedAsFirstLaunch",
     .arrange =
         [](TestGameFolder& folder) {
           // The setup is what puts the launcher in place, so the three runs after it can only
           // succeed once the setup has finished.
           folder.installFake("{game}/setup_zodazodezar.exe", "run: install-launcher 4.2.0.4\n");
           // The payload holds the behaviour of the launcher that the setup installs. It is empty
           // here; the failed migration scenario puts "migrate: exit 1" into it.
           folder.writeFile("{game}/setup_zodazodezar.exe.payload", "");
         },
     .arguments = {"fwd"},
     .end = kSuccess,
     .runs = {setupRun(), migrationRun("0.0.0.0"), verifyRun(), launcherStart({"--launcher-first-launch", "fwd"})},
     .logLines = {"ZODazodezar executable doesn't exist at '{install}/ZODazodezar.exe'.",
                  "ZODazodezar is not installed or it is out of date at '{install}', version 0.0.0.0. "
                  "Running the installer.",
                  "Launcher Installer succeed.", "Successfully ran ZODazodezar with PID "}},

    {.name = "OlderLauncherIsUpdatedFromThePackageAndMigrated",
     .arrange =
         [](TestGameFolder& folder) {
           // Older by the last part only, 3 against 4. Since a launcher was there before, the
           // final start carries no --launcher-first-launch, unlike the start after a fresh
           // installation.
           folder.installLauncher({4, 2, 0, 3});
           // The package is only a name to find and hand on, because the msiexec that receives it
           // is a fake too.
           folder.writeFile("{game}/ZODazodezar-4.2.0.4.msi", "package");
           folder.installFake("{system}/msiexec.exe", "run: install-launcher 4.2.0.4\n");
         },
     .arguments = {},
     .end = kSuccess,
     .runs = {msiexecRun(), migrationRun("4.2.0.3"), verifyRun(), launcherStart()},
     .logLines = {"Detected ZODazodezar version '4.2.0.3' at '{install}'.",
                  "Launching installer: '{system}/msiexec.exe'.", "Launcher Installer succeed."}},

    {.name = "PackageWithoutSystemFolderFallsBackToTheGame",
     .arrange = [](TestGameFolder& folder) { folder.unsetSystemRoot(); },
     .arguments = {"fwd"},
     .end = kInstallFailed,
     .runs = {gameRun({"fwd"})},
     .logLines = {"Launching installer: 'c:\\Windows\\System32\\msiexec.exe'.",
                  "Waiting for Launcher Installer start failed.",
                  "Failed to install ZODazodezar! Falling back to launching the game."}},

    {.name = "FailingSetupFallsBackToTheGame",
     .arrange = [](TestGameFolder& folder) { folder.installFake("{game}/setup_zodazodezar.exe", "run: exit 3\n"); },
     .arguments = {"fwd"},
     .end = kInstallFailed,
     .runs = {setupRun(), gameRun({"fwd"})},
     .logLines = {"Launcher Installer failed. Code: 3.",
                  "Failed to install ZODazodezar! Falling back to launching the game."}},

    {.name = "CrashingSetupFallsBackToTheGame",
     .arrange = [](TestGameFolder& folder) { folder.installFake("{game}/setup_zodazodezar.exe", "run: crash\n"); },
     .arguments = {},
     .end = kInstallFailed,
     .runs = {setupRun(), gameRun()},
     .logLines = {"Launcher Installer crashed. "}},

    {.name = "FailedMigrationStillWaitsVerifiesAndStarts",
     .arrange =
         [](TestGameFolder& folder) {
           folder.installLauncher({4, 2, 0, 3});
           folder.installFake("{game}/setup_zodazodezar.exe", "run: install-launcher 4.2.0.4\n");
           // Makes the newly installed launcher fail its migration call with code 1. The pass logs
           // that and still goes on to the running-process check, the verification and the start.
           folder.writeFile("{game}/setup_zodazodezar.exe.payload", "migrate: exit 1\n");
         },
     .arguments = {},
     .end = kSuccess,
     .runs = {setupRun(), migrationRun("4.2.0.3"), verifyRun(), launcherStart()},
     .logLines = {"Failed to run the command to migrate data. ", "ZODazodezar command returned error: 1.",
                  "Neither ZODazodezar nor DOVazizive are running. Continuing.",
                  "Successfully ran ZODazodezar with PID "}},

    {.name = "LegacyUninstallerRunsWhenNoSetupShipsAndIsRemoved",
     .arrange =
         [](TestGameFolder& folder) {
           // The launcher is current, so the uninstaller is the only program expected before the
           // verification.
           currentLauncher(folder);
           // The exit code 5 is logged but changes nothing else: the uninstaller's files are
           // removed and the pass continues to a successful end.
           folder.installFake("{install}/unins000.exe", "run: exit 5\n");
           // The two companion files have to go along with the executable, which is why
           // missingFiles names all three.
           folder.writeFile("{install}/unins000.dat", "data");
           folder.writeFile("{install}/unins000.msg", "messages");
         },
     .arguments = {},
     .end = kSuccess,
     .runs = {{"{install}/unins000.exe", {"/VERYSILENT"}, "{cwd}"}, verifyRun(), launcherStart()},
     .logLines = {"Launching legacy uninstaller, '{install}/unins000.exe'.",
                  "The legacy uninstaller failed. Code: 5."},
     .missingFiles = {"{install}/unins000.exe", "{install}/unins000.dat", "{install}/unins000.msg"}},

    {.name = "LegacyUninstallerIsKeptWhenSetupShips",
     .arrange =
         [](TestGameFolder& folder) {
           currentLauncher(folder);
           // This is the only difference in kind from the scenario above: a setup program in the
           // game folder keeps the legacy uninstaller from being run or removed. The setup itself
           // is not run either, as the launcher is current.
           folder.installFake("{game}/setup_zodazodezar.exe", "run: install-launcher 4.2.0.4\n");
           folder.installFake("{install}/unins000.exe", "");
         },
     .arguments = {},
     .end = kSuccess,
     .runs = {verifyRun(), launcherStart()},
     .logLines = {"Successfully ran ZODazodezar with PID "},
     .absentLogLines = {"Launching legacy uninstaller"},
     .presentFiles = {"{install}/unins000.exe"}},

    {.name = "FailingVerificationFallsBackToTheGame",
     .arrange = [](TestGameFolder& folder) { folder.installLauncher({4, 2, 0, 4}, "verify: exit 1\n"); },
     .arguments = {"fwd"},
     .end = kVerifyFailed,
     .runs = {verifyRun(), gameRun({"fwd"})},
     .logLines = {"ZODazodezar verification failed. Falling back to launching the game. ",
                  "ZODazodezar command returned error: 1."},
     .absentLogLines = {"Starting ZODazodezar. Program:"}},

    {.name = "CrashingVerificationFallsBackToTheGame",
     .arrange = [](TestGameFolder& folder) { folder.installLauncher({4, 2, 0, 4}, "verify: crash\n"); },
     .arguments = {},
     .end = kVerifyFailed,
     .runs = {verifyRun(), gameRun()},
     .logLines = {"ZODazodezar crashed, process error: "}},

    {.name = "LauncherThatCannotStartFallsBackToTheGame",
     .arrange = [](TestGameFolder& folder) { folder.installLauncher({4, 2, 0, 4}, "verify: delete-self\n"); },
     .arguments = {"fwd"},
     .end = kStartFailed,
     .runs = {verifyRun(), gameRun({"fwd"})},
     .logLines = {"Failed to run ZODazodezar! Falling back to launching the game."}},

    {.name = "MatchingNonInitialLaunchFileStartsTheLauncherHeadless",
     .arrange =
         [](TestGameFolder& folder) {
           currentLauncher(folder);
           // The match has two effects that are checked together: --launcher-headless is put
           // before the fallback option, and the file is deleted so that it serves one start only.
           folder.writeFile(kNonInitialFile, kMatchingNonInitialFile);
         },
     .arguments = {"--launcher-fallback=deluxe"},
     .end = kSuccess,
     .runs = {verifyRun(), launcherStart({"--launcher-headless", "--launcher-fallback=deluxe"})},
     .logLines = {"Will run ZODazodezar in headless mode."},
     .missingFiles = {kNonInitialFile}},

    {.name = "StaleNonInitialLaunchFileIsDeleted",
     .arrange =
         [](TestGameFolder& folder) {
           currentLauncher(folder);
           // The game identifier still matches, so this shows that the platform is compared as
           // well. The launcher then starts without --launcher-headless.
           folder.writeFile(kNonInitialFile, R"({"gameId": "1234", "platform": "epic"})");
         },
     .arguments = {},
     .end = kSuccess,
     .runs = {verifyRun(), launcherStart()},
     .logLines = {"Ignoring stale non-initial launch file: expected game '1234' on platform 'steam', got game "
                  "'1234' on platform 'epic'."},
     .missingFiles = {kNonInitialFile}},

    {.name = "MalformedNonInitialLaunchFileIsDeleted",
     .arrange =
         [](TestGameFolder& folder) {
           currentLauncher(folder);
           // A file that cannot be parsed counts as no file for the decision, and is deleted all
           // the same, so the error does not come back at the next start.
           folder.writeFile(kNonInitialFile, "not json");
         },
     .arguments = {},
     .end = kSuccess,
     .runs = {verifyRun(), launcherStart()},
     .logLines = {"Error while checking for non-initial game launch: ",
                  "Failed to deserialize JSON file '{install}/config/non-initial-launch.json'.", ". Assuming false."},
     .missingFiles = {kNonInitialFile}},

    {.name = "WaitsForALauncherKnownByItsLockFile",
     .arrange =
         [](TestGameFolder& folder) {
           // Long enough that a slow (sanitizer) start of the pass still finds it running.
           folder.installLauncher({4, 2, 0, 4}, "run: lock-file\nrun: hang 1500\n");
           // Started before the pass, so its record lands in `before` and its process identifier
           // replaces "{pid}" in the expected log line. It is not one of the expected runs.
           folder.startFake("{install}/ZODazodezar.exe");
         },
     .arguments = {},
     .end = kSuccess,
     .runs = {verifyRun(), launcherStart()},
     .logLines = {"Detected ZODazodezar running under PID {pid}.",
                  "Waiting up to 5s until neither ZODazodezar nor DOVazizive are running.",
                  "Finished waiting until ZODazodezar and DOVazizive exited."}},

    {.name = "MissingConfigurationEndsThroughCrashHandling",
     .arrange = [](TestGameFolder& folder) { folder.removeFile("{game}/launcher-configuration.json"); },
     .arguments = {},
     .end = ProcessEnd::signal(SIGABRT),
     .runs = {},
     .logLines = {"Cannot use the game's fallback description without its configuration information."}},

    {.name = "CrashExceptionStartsTheConfiguredFallbackGameOnce",
     .arrange = currentLauncher,
     .arguments = {"--launcher-crash-exception", "--launcher-fallback=deluxe", "fwd"},
     .end = ProcessEnd::signal(SIGABRT),
     .runs = {gameRun({"fwd"})},
     .logLines = {"Triggering an exception crash...", "The game was launched under PID ",
                  "Crash signal invoked, 6."},
     .absentLogLines = {"Starting ZODazodezar"}},

    {.name = "CrashSignalStartsTheFallbackGameOnceAndExitsWithZero",
     .arrange = currentLauncher,
     .arguments = {"--launcher-crash-signal", "fwd"},
     .end = kSuccess,
     .runs = {gameRun({"fwd"})},
     .logLines = {"Triggering a signal crash...", "Raised signal "},
     .absentLogLines = {"Starting ZODazodezar"}},

    {.name = "AbortSentWhileVerifyingStartsTheFallbackGameOnce",
     .arrange = [](TestGameFolder& folder) { folder.installLauncher({4, 2, 0, 4}, "verify: hang 3000\n"); },
     .arguments = {"fwd"},
     .end = ProcessEnd::signal(SIGABRT),
     .runs = {verifyRun(), gameRun({"fwd"})},
     .logLines = {"Crash signal invoked, 6.", "The game was launched under PID "},
     .interruption = Interruption{"verify", SIGABRT}},

    {.name = "SegmentationFaultSentWhileVerifyingStartsTheFallbackGameOnce",
     .arrange = [](TestGameFolder& folder) { folder.installLauncher({4, 2, 0, 4}, "verify: hang 3000\n"); },
     .arguments = {},
     .end = ProcessEnd::signal(SIGSEGV),
     .runs = {verifyRun(), gameRun()},
     .logLines = {"Crash signal invoked, 11."},
     .interruption = Interruption{"verify", SIGSEGV}},

    {.name = "BusErrorSentWhileVerifyingStartsTheFallbackGameOnce",
     .arrange = [](TestGameFolder& folder) { folder.installLauncher({4, 2, 0, 4}, "verify: hang 3000\n"); },
     .arguments = {},
     .end = ProcessEnd::signal(SIGBUS),
     .runs = {verifyRun(), gameRun()},
     .logLines = {"Crash signal invoked, 7.", "The game was launched under PID "},
     .interruption = Interruption{"verify", SIGBUS}},

    {.name = "ArithmeticErrorSentWhileVerifyingStartsTheFallbackGameOnce",
     .arrange = [](TestGameFolder& folder) { folder.installLauncher({4, 2, 0, 4}, "verify: hang 3000\n"); },
     .arguments = {},
     .end = ProcessEnd::signal(SIGFPE),
     .runs = {verifyRun(), gameRun()},
     .logLines = {"Crash signal invoked, 8.", "The game was launched under PID "},
     .interruption = Interruption{"verify", SIGFPE}},

    // The verification outlives its 5 s wait and is left running; it writes to its output after the
    // pre-launcher has gone, and then finishes its work.
    {.name = "AVerificationLeftRunningFinishesAfterThePreLauncherEnded",
     .arrange =
         [](TestGameFolder& folder) {
           // The hang of 6.5 s exceeds the 5 s wait by 1.5 s, and the pass treats a verification
           // that is still running as successful. The file is touched only after the print, so its
           // appearance shows that the program survived writing to its output. The text is
           // expanded here so that the fake gets a real path for "{root}".
           folder.installLauncher({4, 2, 0, 4},
                                  folder.expand("verify: hang 6500\nverify: print still verifying\n"
                                                "verify: touch {root}/verification-finished\n"));
         },
     .arguments = {},
     .end = kSuccess,
     .runs = {verifyRun(), launcherStart()},
     .logLines = {"ZODazodezar command was successful.", "Successfully ran ZODazodezar with PID "},
     .laterFiles = {"{root}/verification-finished"}},
};

// Scenarios that hold a named mutex: mutexes are shared by every process of the user, so these run
// alone (see CMakeLists.txt). The holder keeps its mutex for 2 s, well past the pre-launcher's start-up
// even in a sanitizer build, and within the pass's 5 s wait.
const Scenario kSharedMutexScenarios[] = {
    {.name = "WaitsForARunningUpdater",
     .arrange =
         [](TestGameFolder& folder) {
           // Only the updater is running, so the log must name DOVazizive and must not report a
           // running ZODazodezar.
           currentLauncher(folder);
           // The mutex makes the updater detectable, and the lock file is what gives the pass a
           // process identifier to log. Compare the next scenario, which has the mutex alone.
           folder.installFake("{install}/DOVazizive.exe",
                              std::string("run: mutex ") + kUpdaterMutex + "\nrun: lock-file\nrun: hang 2000\n");
           folder.startFake("{install}/DOVazizive.exe");
         },
     .arguments = {},
     .end = kSuccess,
     .runs = {verifyRun(), launcherStart()},
     .logLines = {"Detected DOVazizive running under PID {pid}.",
                  "Waiting up to 5s until neither ZODazodezar nor DOVazizive are running.",
                  "Finished waiting until ZODazodezar and DOVazizive exited."},
     .absentLogLines = {"Detected ZODazodezar running under PID"}},

    {.name = "WaitsForALauncherKnownOnlyByItsMutex",
     .arrange =
         [](TestGameFolder& folder) {
           // There is no "run: lock-file" line, so the pass knows that a launcher is running but
           // not which process it is. It must still wait, without any "running under PID" line.
           folder.installLauncher({4, 2, 0, 4}, std::string("run: mutex ") + kLauncherMutex + "\nrun: hang 2000\n");
           folder.startFake("{install}/ZODazodezar.exe");
         },
     .arguments = {},
     .end = kSuccess,
     .runs = {verifyRun(), launcherStart()},
     .logLines = {"Waiting up to 5s until neither ZODazodezar nor DOVazizive are running.",
                  "Finished waiting until ZODazodezar and DOVazizive exited."},
     .absentLogLines = {"running under PID"}},
};

// Names the scenario in test output instead of dumping its bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// Replaces every occurrence from left to right. The search resumes behind the inserted text, so a
// `to` that contains `from` does not loop; `from` itself must not be empty. For example, "PID
// {pid}." with "{pid}" and "42" gives "PID 42.".
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Gives "['a', 'b']" for two texts and "[]" for none. The quotes keep an empty argument visible as
// '' and show where an argument with spaces begins and ends.
std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "'" : ", '") + text + "'";
  return "[" + out + "]";
}

// An expected argument with "{uuid}" matches any UUID in its place; anything else must be equal.
bool argumentMatches(const std::string& expected, const std::string& actual) {
  // Only the first placeholder is treated as one; a second would be compared literally as part of
  // the suffix.
  const std::size_t at = expected.find("{uuid}");
  if (at == std::string::npos) return expected == actual;
  const std::string prefix = expected.substr(0, at);
  // 6 is the length of "{uuid}".
  const std::string suffix = expected.substr(at + 6);
  // The size check keeps prefix and suffix from sharing characters. With prefix "ab", suffix "bc"
  // and the text "abc" both ends match, but 3 is less than 2 + 2; without the check the unsigned
  // length computed below would wrap around.
  if (!actual.starts_with(prefix) || !actual.ends_with(suffix) || actual.size() < prefix.size() + suffix.size()) {
    return false;
  }
  // What is left between prefix and suffix must be a UUID and nothing more. For the session
  // argument the prefix has 30 characters and the suffix none, so a 66-character argument leaves
  // the 36 of a UUID.
  return matchesWhole(actual.substr(prefix.size(), actual.size() - prefix.size() - suffix.size()),
                      "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
}

// The sizes are compared first, which also keeps the indexing of `actual` within bounds.
bool argumentsMatch(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  if (expected.size() != actual.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!argumentMatches(expected[i], actual[i])) return false;
  }
  return true;
}

// Turns one Scenario into a real run: arrange the folder, start the pre-launcher, interrupt it if
// asked, wait for its end, then compare records, log and files. Every scenario gets a folder of
// its own.
class DecisionPassTest : public ::testing::TestWithParam<Scenario> {
 protected:
  // Returns void because the ASSERT macros leave the function with a plain return.
  void runScenario() {
    const Scenario& scenario = GetParam();
    // Declared before the child process and so destroyed after it: when an assertion leaves early,
    // a pre-launcher that is still running is killed before its folder object goes away.
    TestGameFolder folder(LUM_PRELAUNCHER_BINARY, LUM_FAKE_PROGRAM);
    // The pre-launcher must not hand these on to the programs it starts.
    for (const char* name : kQtVariables) folder.setVariable(name, "set-by-the-test");
    // Has to come before folder.prelauncher(), because the specification built there carries the
    // whole environment of the child, and a scenario may change that environment.
    scenario.arrange(folder);
    // Fakes that `arrange` started are already on record here. The number of these records later
    // separates them from the programs that the pass started.
    const std::vector<FakeRecord> before = folder.records();
    const std::string firstPid = before.empty() ? "" : std::to_string(before.front().pid);
    // "{pid}" is replaced first, then the folder's own placeholders. With no fake started
    // beforehand "{pid}" turns into an empty text, so only scenarios that start one should use it.
    const auto expand = [&](const std::string& text) { return folder.expand(replaced(text, "{pid}", firstPid)); };

    ChildProcess prelauncher(folder.prelauncher(scenario.arguments));
    if (scenario.interruption) {
      const auto deadline = std::chrono::steady_clock::now() + kPassLimit;
      // Polls the records, since a fake's record is the only sign from outside of how far the pass
      // has got.
      const auto reached = [&] {
        for (const FakeRecord& record : folder.records()) {
          if (record.mode == scenario.interruption->mode) return true;
        }
        return false;
      };
      // The wait is bounded: after 30 s the signal is sent in any case, and the comparison of runs
      // below then shows which program was missing.
      while (!reached() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(5));
      }
      prelauncher.sendSignal(scenario.interruption->signal);
    }
    const std::optional<ProcessEnd> end = prelauncher.waitForEnd(kPassLimit);
    // Asks for the earlier records plus the expected ones, for example 1 + 2 = 3 when the pass
    // waits for a running updater.
    const std::vector<FakeRecord> all = folder.settledRecords(before.size() + scenario.runs.size(), kRecordsLimit);
    // The text is built at this point, after the process has ended and the records have settled,
    // and is attached to every failure reported from here on.
    SCOPED_TRACE("log:\n" + folder.logText() + "\noutput:\n" + folder.outputText());

    // Must be an ASSERT, because the next line dereferences `end`.
    ASSERT_TRUE(end.has_value()) << "RADeveveveroru did not end";
    // Compares the descriptions instead of the values, so that a failure prints readable text.
    EXPECT_EQ(describe(*end), describe(scenario.end));

    // Drops the fakes that `arrange` started. This relies on the records keeping their order, with
    // the earlier ones first.
    const std::vector<FakeRecord> runs(all.begin() + static_cast<std::ptrdiff_t>(before.size()), all.end());
    std::string actualRuns;
    for (const FakeRecord& run : runs) {
      actualRuns += "\n  " + run.path + " " + joined(run.arguments) + " in " + run.workingDirectory;
    }
    // Stops here on a difference, since the loop below indexes both lists with the same `i`. The
    // message lists all programs that did run.
    ASSERT_EQ(runs.size(), scenario.runs.size()) << "programs run:" << actualRuns;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const ExpectedRun& expected = scenario.runs[i];
      EXPECT_EQ(runs[i].path, expand(expected.path)) << "run " << i << actualRuns;
      // The expansion must leave "{uuid}" as it is, because argumentsMatch looks for it
      // afterwards.
      EXPECT_TRUE(argumentsMatch(folder.expand(expected.arguments), runs[i].arguments))
          << "run " << i << ": expected " << joined(folder.expand(expected.arguments)) << ", got "
          << joined(runs[i].arguments);
      EXPECT_EQ(runs[i].workingDirectory, expand(expected.workingDirectory)) << "run " << i;
      // Shows that the environment is passed on apart from the Qt variables, and not replaced by
      // an empty one.
      EXPECT_EQ(runs[i].environment.at("LOCALAPPDATA"), folder.expand("{root}/local")) << "run " << i;
      for (const char* name : kQtVariables) {
        // std::nullopt means that the variable was not set at all; a variable set to an empty text
        // would fail here.
        EXPECT_EQ(runs[i].environment.at(name), std::nullopt) << name << " reached run " << i;
      }
      // Nothing of the pre-launcher reaches a program it starts.
      EXPECT_EQ(runs[i].descriptors, (std::vector<int>{0, 1, 2})) << "run " << i;
      // All three streams have to be detached from the pre-launcher's, whose own output goes to a
      // file of the test. A program that outlives the pass can then still write without an error.
      EXPECT_EQ(runs[i].standardStreams, (std::vector<std::string>(3, "/dev/null"))) << "run " << i;
      // The signal mask survives an exec, and so do ignored signals, while handlers are reset.
      // This matters most in the crash scenarios, where the game is started by a process that is
      // handling a fatal signal.
      EXPECT_EQ(runs[i].blockedSignals, std::vector<int>{}) << "run " << i;
      EXPECT_EQ(runs[i].ignoredSignals, std::vector<int>{}) << "run " << i;
    }

    const std::string log = folder.logText();
    for (const std::string& line : scenario.logLines) {
      // Each text is searched for on its own in the whole log, so neither the order of the lines
      // nor their number is checked.
      EXPECT_NE(log.find(expand(line)), std::string::npos) << "missing log line: " << expand(line);
    }
    for (const std::string& line : scenario.absentLogLines) {
      EXPECT_EQ(log.find(expand(line)), std::string::npos) << "unexpected log line: " << expand(line);
    }
    for (const std::string& file : scenario.presentFiles) EXPECT_TRUE(folder.exists(file)) << expand(file);
    for (const std::string& file : scenario.missingFiles) EXPECT_FALSE(folder.exists(file)) << expand(file);
    // These files come from a program that outlives the pre-launcher, so they are polled for with
    // a fresh time limit instead of being checked once.
    for (const std::string& file : scenario.laterFiles) {
      const auto deadline = std::chrono::steady_clock::now() + kPassLimit;
      while (!folder.exists(file) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(10));
      }
      EXPECT_TRUE(folder.exists(file)) << expand(file) << " never appeared";
    }
  }
};

TEST_P(DecisionPassTest, Run) { runScenario(); }

// Adds no behaviour. A class of its own gives these scenarios a separate suite name, by which they
// can be selected and run apart from the others.
class DecisionPassSharedMutexTest : public DecisionPassTest {};

TEST_P(DecisionPassSharedMutexTest, Run) { runScenario(); }

// Without a per-user folder there is no launcher road and no log file, but the console still shows the
// pass, and the game starts directly.
TEST(DecisionPassWithoutPerUserFolderTest, StartsTheGameAndLogsToTheConsole) {
  TestGameFolder folder(LUM_PRELAUNCHER_BINARY, LUM_FAKE_PROGRAM);
  // The variables are removed from the environment that the child will get, not from that of the
  // test process, so this has to happen before the child is created.
  for (const char* name : {"LOCALAPPDATA", "XDG_DATA_HOME", "HOME"}) folder.unsetVariable(name);
  ChildProcess prelauncher(folder.prelauncher({"fwd"}));
  const std::optional<ProcessEnd> end = prelauncher.waitForEnd(kPassLimit);
  const std::vector<FakeRecord> runs = folder.settledRecords(1, kRecordsLimit);
  const std::string output = folder.outputText();
  SCOPED_TRACE("output:\n" + output);

  ASSERT_TRUE(end.has_value()) << "RADeveveveroru did not end";
  // The pass reports the same code as for a failed installation, 255 as the parent sees it, since
  // it again ends by starting the game in place of the launcher.
  EXPECT_EQ(describe(*end), describe(kInstallFailed));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].path, folder.expand("{game}/bin/Game.exe"));
  EXPECT_EQ(runs[0].arguments, std::vector<std::string>{"fwd"});
  // The pass must not make up a value for the variable that it did not find itself.
  EXPECT_EQ(runs[0].environment.at("LOCALAPPDATA"), std::nullopt);
  // The console is the only place to look for these lines here. The third text tells this road
  // from an ordinary installation failure, which ends with the same exit code.
  for (const char* line : {"[lum-prelauncher]: Log started. Application version: 4.2.0.4",
                           "[lum-prelauncher]: Current working directory: '",
                           "ZODazodezar's folders are unavailable. Falling back to launching the game.",
                           "The game was launched under PID "}) {
    EXPECT_NE(output.find(line), std::string::npos) << "missing console line: " << line;
  }
  EXPECT_FALSE(folder.exists(folder.expand("{install}/logs/RADeveveveroru.log")));
}

// Used for both suites, so a test is called, for example,
// Scenarios/DecisionPassTest.Run/SkipFailsWhenTheGameCannotStart.
std::string scenarioName(const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; }

// Both instantiations may share the prefix "Scenarios" because they belong to different fixtures.
// A row added to a table becomes a test without any change here.
INSTANTIATE_TEST_SUITE_P(Scenarios, DecisionPassTest, ::testing::ValuesIn(kScenarios), scenarioName);
INSTANTIATE_TEST_SUITE_P(Scenarios, DecisionPassSharedMutexTest, ::testing::ValuesIn(kSharedMutexScenarios),
                         scenarioName);

}  // namespace
}  // namespace lum::testing
