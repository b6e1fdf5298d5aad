#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/fundamentals/version.h"
#include "tests/e2e/child_process.h"
#include "tests/e2e/fake_records.h"

namespace lum::testing {

// A temporary world for one run of the pre-launcher: a game folder holding a copy of the built
// RADeveveveroru, its launcher-configuration.json and the game's executables (fakes), and temporary
// per-user, all-users and system folders and home for the child. Paths in texts may use the
// placeholders {root}, {game}, {install} (the launcher's install folder), {system} (the system folder
// holding msiexec.exe) and {cwd} (the pre-launcher's working folder).
class TestGameFolder {
 public:
  // The game's configuration: game "1234" on "steam", fallback "standard" (bin/Game.exe) and a
  // "deluxe" edition (bin/deluxe/GameDeluxe.exe).
  static const char defaultConfiguration[];

  // The game folder is `gameFolderName` (any bytes but '/') below the root.
  TestGameFolder(const std::string& prelauncherBinary, const std::string& fakeProgram,
                 const std::string& gameFolderName = "game");
  ~TestGameFolder();  // ends the fakes that still run and removes everything
  TestGameFolder(const TestGameFolder&) = delete;
  TestGameFolder& operator=(const TestGameFolder&) = delete;

  std::string expand(const std::string& text) const;
  std::vector<std::string> expand(const std::vector<std::string>& texts) const;

  // Places the fake at `path` with its behaviour file (fake_protocol.h) and, when given, a version.
  void installFake(const std::string& path, const std::string& behaviour,
                   const std::optional<fundamentals::Version>& version = std::nullopt);
  void installLauncher(const fundamentals::Version& version, const std::string& behaviour = "");
  void writeFile(const std::string& path, const std::string& contents) const;
  void removeFile(const std::string& path) const;
  bool exists(const std::string& path) const;
  void unsetSystemRoot() { systemRootSet_ = false; }
  void setVariable(const std::string& name, const std::string& value) { extraVariables_[name] = value; }
  // Leaves the variable out of the environment of every program the folder runs.
  void unsetVariable(const std::string& name) { unsetVariables_.push_back(name); }

  // Starts a fake (already installed) and waits until it has written its record.
  FakeRecord startFake(const std::string& path);

  ProcessSpec prelauncher(const std::vector<std::string>& arguments) const;
  std::vector<FakeRecord> records() const;
  // Waits until at least `count` records are there and then a little more, so that a detached start
  // that is still to come shows too; stops waiting after `limit`.
  std::vector<FakeRecord> settledRecords(std::size_t count, std::chrono::milliseconds limit) const;
  std::string logText() const;
  std::string outputText() const;

 private:
  std::map<std::string, std::string> childEnvironment() const;

  std::string root_;
  std::string fakeProgram_;
  std::string gameFolderName_;
  bool systemRootSet_ = true;
  std::map<std::string, std::string> extraVariables_;
  std::vector<std::string> unsetVariables_;
  std::vector<std::unique_ptr<ChildProcess>> startedFakes_;
};

}  // namespace lum::testing
