#include "tests/e2e/game_folder.h"

#include <signal.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/fakes/fake_protocol.h"
#include "tests/fakes/program_files.h"

namespace lum::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kLogFile[] = "{install}/logs/RADeveveveroru.log";
constexpr char kOutputFile[] = "{root}/prelauncher-output.txt";
constexpr char kRecordFile[] = "{root}/records.jsonl";
constexpr char kWorkingFolder[] = "{root}/elsewhere";

std::string readWhole(const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  std::ostringstream text;
  text << input.rdbuf();
  return text.str();
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// expanded again and the loop ends. `from` must not be empty.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A fake that still runs (a hanging one, or one whose parent was killed) and is one of ours.
void endIfStillOurs(pid_t pid, const std::string& root) {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  // A recorded pid may have ended or been reused by an unrelated process, so only one whose
  // executable lies under root is killed. The added slash keeps a root ending in "abc" from
  // matching a sibling folder ending in "abcd".
  if (!error && executable.string().starts_with(root + "/")) ::kill(pid, SIGKILL);
}

}  // namespace

const char TestGameFolder::defaultConfiguration[] = R"({
  "revision": 2,
  "gameId": "1234",
  "platform": "steam",
  "fallback": "standard",
  "editions": [
    {"edition": "standard", "executable": {"directoryPath": "bin", "fileName": "Game.exe"}},
    {"edition": "deluxe", "executable": {"directoryPath": "bin/deluxe", "fileName": "GameDeluxe.exe"}}
  ]
})";

TestGameFolder::TestGameFolder(const std::string& prelauncherBinary, const std::string& fakeProgram,
                               const std::string& gameFolderName)
    : fakeProgram_(fakeProgram), gameFolderName_(gameFolderName) {
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/lum-e2e-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("Cannot create a temporary folder.");
  // The pre-launcher sees its folder through /proc/self/exe, without symbolic links.
  root_ = fs::canonical(pattern).string();
  for (const char* folder : {"{game}", "{install}", "{system}", "{root}/programdata", "{root}/home",
                             kWorkingFolder}) {
    fs::create_directories(expand(folder));
  }
  installProgramCopy(prelauncherBinary, expand("{game}/RADeveveveroru"));
  writeFile("{game}/launcher-configuration.json", defaultConfiguration);
  installFake("{game}/bin/Game.exe", "");
  installFake("{game}/bin/deluxe/GameDeluxe.exe", "");
}

TestGameFolder::~TestGameFolder() {
  // The processes started through startFake are released first; the loop below then deals with
  // whatever the record file lists, including fakes that the pre-launcher started.
  startedFakes_.clear();
  try {
    for (const FakeRecord& record : records()) endIfStillOurs(record.pid, root_);
  } catch (const std::exception&) {
    // A broken record has already failed the test; the folder still goes.
  }
  std::error_code error;
  fs::remove_all(root_, error);
}

std::string TestGameFolder::expand(const std::string& text) const {
  std::string expanded = replaceAll(text, "{install}", "{root}/local/" + std::string(fake_protocol::launcherInstallFolder));
  expanded = replaceAll(expanded, "{game}", "{root}/" + gameFolderName_);
  expanded = replaceAll(expanded, "{system}", "{root}/windows/System32");
  expanded = replaceAll(expanded, "{cwd}", kWorkingFolder);
  return replaceAll(expanded, "{root}", root_);
}

std::vector<std::string> TestGameFolder::expand(const std::vector<std::string>& texts) const {
  std::vector<std::string> expanded;
  for (const std::string& text : texts) expanded.push_back(expand(text));
  return expanded;
}

void TestGameFolder::installFake(const std::string& path, const std::string& behaviour,
                                 const std::optional<fundamentals::Version>& version) {
  installProgramCopy(fakeProgram_, expand(path), version);
  // The behaviour file lies beside the program under the same name plus the ending. It is written
  // even for an empty behaviour, which clears what an earlier installFake left at that path.
  writeFile(path + fake_protocol::behaviourFileEnding, behaviour);
}

void TestGameFolder::installLauncher(const fundamentals::Version& version, const std::string& behaviour) {
  installFake("{install}/ZODazodezar.exe", behaviour, version);
}

void TestGameFolder::writeFile(const std::string& path, const std::string& contents) const {
  const fs::path file = expand(path);
  fs::create_directories(file.parent_path());
  std::ofstream output(file, std::ios::binary | std::ios::trunc);
  output << contents;
  // Stream errors stay silent until asked for; flushing here reports a failed open as well as a
  // failed write.
  if (!output.flush()) throw std::runtime_error("Cannot write '" + file.string() + "'.");
}

void TestGameFolder::removeFile(const std::string& path) const {
  std::error_code error;
  fs::remove(expand(path), error);
}

bool TestGameFolder::exists(const std::string& path) const {
  std::error_code error;
  return fs::exists(expand(path), error);
}

FakeRecord TestGameFolder::startFake(const std::string& path) {
  const std::string program = expand(path);
  // The count before the start tells the new record from older ones: with two records present, the
  // wait is for a third, and the last one must carry the expanded path of this program.
  const std::size_t before = records().size();
  startedFakes_.push_back(std::make_unique<ChildProcess>(
      ProcessSpec{program, {}, childEnvironment(), expand(kWorkingFolder), expand("{root}/fake-output.txt")}));
  const std::vector<FakeRecord> now = settledRecords(before + 1, std::chrono::seconds(10));
  if (now.size() <= before || now.back().path != program) {
    throw std::runtime_error("The fake '" + program + "' did not start.");
  }
  return now.back();
}

std::map<std::string, std::string> TestGameFolder::childEnvironment() const {
  std::map<std::string, std::string> environment{
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"LC_ALL", "C.UTF-8"},
      {"HOME", expand("{root}/home")},
      {"XDG_DATA_HOME", expand("{root}/home/.local/share")},
      {"XDG_CONFIG_HOME", expand("{root}/home/.config")},
      {"XDG_CACHE_HOME", expand("{root}/home/.cache")},
      {"LOCALAPPDATA", expand("{root}/local")},
      {"PROGRAMDATA", expand("{root}/programdata")},
      {fake_protocol::recordFileVariable, expand(kRecordFile)},
  };
  if (systemRootSet_) environment["SystemRoot"] = expand("{root}/windows");
  // Sanitizer builds run their children under the same options as the tests.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LD_LIBRARY_PATH"}) {
    if (const char* value = std::getenv(name)) environment[name] = value;
  }
  for (const auto& [name, value] : extraVariables_) environment[name] = value;
  for (const std::string& name : unsetVariables_) environment.erase(name);
  return environment;
}

// Only describes the run; the caller starts it. The environment is taken at this moment, so
// setVariable and unsetSystemRoot must be called before.
ProcessSpec TestGameFolder::prelauncher(const std::vector<std::string>& arguments) const {
  return {expand("{game}/RADeveveveroru"), expand(arguments), childEnvironment(), expand(kWorkingFolder),
          expand(kOutputFile)};
}

std::vector<FakeRecord> TestGameFolder::records() const { return readFakeRecords(expand(kRecordFile)); }

std::vector<FakeRecord> TestGameFolder::settledRecords(std::size_t count, std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (records().size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The extra pause also follows a wait that ran into its limit, so a call can take about 150 ms
  // longer than `limit`. Fewer than `count` records may come back, and callers have to check.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  return records();
}

// A log that was never written reads as an empty string, not as an error.
std::string TestGameFolder::logText() const { return readWhole(expand(kLogFile)); }

std::string TestGameFolder::outputText() const { return readWhole(expand(kOutputFile)); }

}  // namespace lum::testing
