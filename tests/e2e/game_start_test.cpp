// The roads to the game end to end where the world is unusual: a game folder and forwarded arguments
// whose bytes are not UTF-8, and a system without a null device. Each case checks how the pass ended and
// which programs ran with exactly which bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/game_folder.h"

namespace lum::testing {
namespace {

using std::chrono::milliseconds;

// Generous bounds for sanitizer builds; an ordinary pass ends well within a second.
constexpr milliseconds kPassLimit{30000};
constexpr milliseconds kRecordsLimit{5000};

constexpr char kSessionOption[] = "--launcher-session-identifier=";
constexpr char kLatin1GameFolder[] = "g\xe9me\xff";
constexpr char kLatin1Argument[] = "arg\xffx";
constexpr char kEncodedSurrogateArgument[] = "\xed\xa0\x80";

struct ExpectedRun {
  std::string path;
  std::vector<std::string> arguments;
  std::string workingDirectory;
};

ExpectedRun verifyRun() { return {"{install}/ZODazodezar.exe", {"--launcher-verify"}, "{install}"}; }

// The session identifier, which follows the game folder, is left out: it is new on every pass.
ExpectedRun launcherStart(std::vector<std::string> forwarded) {
  std::vector<std::string> arguments{"--launcher-game-directory={game}"};
  arguments.insert(arguments.end(), forwarded.begin(), forwarded.end());
  return {"{install}/ZODazodezar.exe", arguments, "{install}"};
}

ExpectedRun gameRun(std::vector<std::string> arguments) {
  return {"{game}/bin/Game.exe", std::move(arguments), "{game}/bin"};
}

ExpectedRun setupRun() {
  return {"{game}/setup_zodazodezar.exe", {"/VERYSILENT", "/LOG", "/NORESTART", "/FORCECLOSEAPPLICATIONS"}, "{game}"};
}

struct Road {
  const char* name;
  void (*arrange)(TestGameFolder&);
  std::vector<std::string> arguments;
  ProcessEnd end;
  std::vector<ExpectedRun> runs;
  // A fatal signal sent once the launcher's verification has recorded its call.
  std::optional<int> signalWhileVerifying = std::nullopt;
};

void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

void currentLauncher(TestGameFolder& folder) { folder.installLauncher({4, 2, 0, 4}); }
void hangingVerification(TestGameFolder& folder) { folder.installLauncher({4, 2, 0, 4}, "verify: hang 3000\n"); }
void failingVerification(TestGameFolder& folder) { folder.installLauncher({4, 2, 0, 4}, "verify: exit 1\n"); }
void setupInTheGameFolder(TestGameFolder& folder) {
  folder.installFake("{game}/setup_zodazodezar.exe", "run: install-launcher 4.2.0.4\n");
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "'" : ", '") + text + "'";
  return "[" + out + "]";
}

// Runs the pass as `spec` says and checks how it ended and what ran; answers the runs.
std::vector<FakeRecord> runRoad(TestGameFolder& folder, const ProcessSpec& spec, const Road& road) {
  road.arrange(folder);
  ChildProcess prelauncher(spec);
  if (road.signalWhileVerifying) {
    const auto deadline = std::chrono::steady_clock::now() + kPassLimit;
    const auto verifying = [&] {
      for (const FakeRecord& record : folder.records()) {
        if (record.mode == "verify") return true;
      }
      return false;
    };
    while (!verifying() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(milliseconds(5));
    prelauncher.sendSignal(*road.signalWhileVerifying);
  }
  const std::optional<ProcessEnd> end = prelauncher.waitForEnd(kPassLimit);
  std::vector<FakeRecord> runs = folder.settledRecords(road.runs.size(), kRecordsLimit);
  SCOPED_TRACE("log:\n" + folder.logText() + "\noutput:\n" + folder.outputText());

  EXPECT_TRUE(end.has_value()) << "RADeveveveroru did not end";
  if (end) {
    EXPECT_EQ(describe(*end), describe(road.end));
  }
  std::string actualRuns;
  for (const FakeRecord& run : runs) actualRuns += "\n  " + run.path + " " + joined(run.arguments);
  EXPECT_EQ(runs.size(), road.runs.size()) << "programs run:" << actualRuns;
  for (std::size_t i = 0; i < runs.size() && i < road.runs.size(); ++i) {
    std::vector<std::string> arguments = runs[i].arguments;
    if (arguments.size() > 1 && arguments[1].starts_with(kSessionOption)) arguments.erase(arguments.begin() + 1);
    EXPECT_EQ(runs[i].path, folder.expand(road.runs[i].path)) << "run " << i;
    EXPECT_EQ(arguments, folder.expand(road.runs[i].arguments))
        << "run " << i << ": expected " << joined(folder.expand(road.runs[i].arguments)) << ", got "
        << joined(arguments);
    EXPECT_EQ(runs[i].workingDirectory, folder.expand(road.runs[i].workingDirectory)) << "run " << i;
  }
  return runs;
}

// The game folder's name and two arguments are not UTF-8: every program gets their bytes unchanged.
const Road kLatin1Roads[] = {
    {.name = "LauncherStart",
     .arrange = currentLauncher,
     .arguments = {kLatin1Argument, kEncodedSurrogateArgument},
     .end = ProcessEnd::exitCode(0),
     .runs = {verifyRun(), launcherStart({kLatin1Argument, kEncodedSurrogateArgument})}},

    {.name = "InstallerFromTheGameFolder",
     .arrange = setupInTheGameFolder,
     .arguments = {kLatin1Argument},
     .end = ProcessEnd::exitCode(0),
     .runs = {setupRun(),
              {"{install}/ZODazodezar.exe", {"--launcher-migrate-data-from=0.0.0.0"}, "{install}"},
              verifyRun(),
              launcherStart({"--launcher-first-launch", kLatin1Argument})}},

    {.name = "GameStartAfterAFailedVerification",
     .arrange = failingVerification,
     .arguments = {kLatin1Argument, kEncodedSurrogateArgument},
     .end = ProcessEnd::exitCode(-2),
     .runs = {verifyRun(), gameRun({kLatin1Argument, kEncodedSurrogateArgument})}},

    {.name = "GameStartOfTheSkip",
     .arrange = [](TestGameFolder&) {},
     .arguments = {"--launcher-skip", kLatin1Argument},
     .end = ProcessEnd::exitCode(0),
     .runs = {gameRun({kLatin1Argument})}},

    // The crash function finds the folder and the arguments itself.
    {.name = "CrashOfTheSignalOption",
     .arrange = [](TestGameFolder&) {},
     .arguments = {"--launcher-crash-signal", kLatin1Argument},
     .end = ProcessEnd::exitCode(0),
     .runs = {gameRun({kLatin1Argument})}},

    // The pass has prepared the crash's game start.
    {.name = "CrashWhileVerifying",
     .arrange = hangingVerification,
     .arguments = {kLatin1Argument, kEncodedSurrogateArgument},
     .end = ProcessEnd::signal(SIGABRT),
     .runs = {verifyRun(), gameRun({kLatin1Argument, kEncodedSurrogateArgument})},
     .signalWhileVerifying = SIGABRT},
};

class GameStartInALatin1FolderTest : public ::testing::TestWithParam<Road> {};

TEST_P(GameStartInALatin1FolderTest, EveryProgramGetsTheBytesOfTheFolderAndTheArguments) {
  TestGameFolder folder(LUM_PRELAUNCHER_BINARY, LUM_FAKE_PROGRAM, kLatin1GameFolder);
  runRoad(folder, folder.prelauncher(GetParam().arguments), GetParam());
}

// Without a null device every program still starts, with the pre-launcher's own standard streams.
const Road kNoNullDeviceRoads[] = {
    {.name = "LauncherStart",
     .arrange = currentLauncher,
     .arguments = {"fwd"},
     .end = ProcessEnd::exitCode(0),
     .runs = {verifyRun(), launcherStart({"fwd"})}},

    {.name = "GameStartOfTheSkip",
     .arrange = [](TestGameFolder&) {},
     .arguments = {"--launcher-skip", "fwd"},
     .end = ProcessEnd::exitCode(0),
     .runs = {gameRun({"fwd"})}},

    {.name = "CrashOfTheSignalOption",
     .arrange = [](TestGameFolder&) {},
     .arguments = {"--launcher-crash-signal", "fwd"},
     .end = ProcessEnd::exitCode(0),
     .runs = {gameRun({"fwd"})}},

    {.name = "CrashWhileVerifying",
     .arrange = hangingVerification,
     .arguments = {"fwd"},
     .end = ProcessEnd::signal(SIGABRT),
     .runs = {verifyRun(), gameRun({"fwd"})},
     .signalWhileVerifying = SIGABRT},
};

class GameStartWithoutANullDeviceTest : public ::testing::TestWithParam<Road> {};

TEST_P(GameStartWithoutANullDeviceTest, EveryProgramStartsWithOurStandardStreams) {
  TestGameFolder folder(LUM_PRELAUNCHER_BINARY, LUM_FAKE_PROGRAM);
  ProcessSpec spec = folder.prelauncher(GetParam().arguments);
  {
    ChildProcess probe({LUM_RUN_WITHOUT_NULL_DEVICE, {"/bin/true"}, spec.environment, spec.workingDirectory,
                        spec.outputFile});
    const std::optional<ProcessEnd> end = probe.waitForEnd(kPassLimit);
    if (end != ProcessEnd::exitCode(0)) GTEST_SKIP() << "no mount namespace without /dev/null here";
  }
  spec.arguments.insert(spec.arguments.begin(), spec.program);
  spec.program = LUM_RUN_WITHOUT_NULL_DEVICE;

  for (const FakeRecord& run : runRoad(folder, spec, GetParam())) {
    ASSERT_EQ(run.standardStreams.size(), 3u) << run.path;
    EXPECT_EQ(run.standardStreams[1], spec.outputFile) << run.path;
    EXPECT_EQ(run.standardStreams[2], spec.outputFile) << run.path;
    EXPECT_EQ(run.descriptors, (std::vector<int>{0, 1, 2})) << run.path;
  }
}

std::string roadName(const ::testing::TestParamInfo<Road>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Roads, GameStartInALatin1FolderTest, ::testing::ValuesIn(kLatin1Roads), roadName);
INSTANTIATE_TEST_SUITE_P(Roads, GameStartWithoutANullDeviceTest, ::testing::ValuesIn(kNoNullDeviceRoads),
                         roadName);

}  // namespace
}  // namespace lum::testing
