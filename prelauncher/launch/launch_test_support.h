#pragma once

#include <sys/types.h>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <string>

#include "foundation/file_system/path.h"
#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/simple_clock.h"
#include "foundation/fundamentals/version.h"
#include "prelauncher/configuration/launcher_configuration.h"

// Helpers for the tests of the programs the pre-launcher runs: temporary folders in place of the
// per-user and system folders, and small shell scripts in place of the launcher, installers and game.
namespace lum::prelauncher_testing {

// Points LOCALAPPDATA, PROGRAMDATA and SystemRoot at the temporary folders of the whole test process
// (the launcher's folders are fixed at first use) and answers the folder that holds them. Call before
// anything asks for the launcher's folders.
const QString& scratchRoot();
// Removes everything below the scratch root, keeping the root, and forgets that this process started the
// game or the launcher, so that the next test may start them again.
void clearScratch();

// The launcher's install folder below the scratch root, created.
QString launcherFolder();
// A game folder below the scratch root, created.
file_system::Path gameFolder();

// How a fake program ran: its arguments and its working folder.
struct ProgramRecord {
  QStringList arguments;
  QString workingFolder;
};

// Writes an executable shell script at `path` that records how it was called (see readRecord), then
// runs `behaviour` (shell commands; "exit 3", "kill -SEGV $$", ...) and exits with 0. With a version,
// the file carries that file version as the launcher's executable does.
void writeFakeProgram(const QString& path, const std::string& behaviour = {},
                      const fundamentals::Optional<fundamentals::Version>& version = {});
// The behaviour of a program that keeps running, with its pid in "<path>.pid" for stopRunningProgram.
std::string keepRunningBehaviour();

// How the fake program at `path` last ran; empty when it has not run.
fundamentals::Optional<ProgramRecord> readRecord(const QString& path);
// Waits (at most 10 s) for the record of a program started detached.
fundamentals::Optional<ProgramRecord> waitForRecord(const QString& path);

// The pid of a running fake program started with keepRunningBehaviour (waits at most 10 s for it).
pid_t runningProgramPid(const QString& path);
// Whether the process is alive (not ended, not a zombie).
bool isAlive(pid_t pid);
// Kills the fake program and waits (at most 10 s) until it has gone.
void stopRunningProgram(const QString& path);

// A program of the launcher family that runs, from an executable of its name, with its lock file in the
// launcher's "locks" folder (no mutex, so tests running at the same time do not see it). Ends when
// `end` is called or it goes.
class RunningFamilyProgram {
 public:
  explicit RunningFamilyProgram(const QString& executableName);
  ~RunningFamilyProgram();
  RunningFamilyProgram(const RunningFamilyProgram&) = delete;
  RunningFamilyProgram& operator=(const RunningFamilyProgram&) = delete;

  bool ready() const { return ready_; }
  qint64 pid() const { return process_.processId(); }
  void end() { process_.closeWriteChannel(); }

 private:
  QProcess process_;
  bool ready_ = false;
};

// A configuration whose executables are "default" (game.exe in the game folder) and "other"
// (other.exe in "bin"), with "default" as the fallback.
configuration::LauncherConfiguration makeConfiguration();

// A clock that moves one second on every reading.
class SteppingClock final : public fundamentals::SteadyClock {
 public:
  time_point now() const override {
    now_ += std::chrono::seconds(1);
    return now_;
  }

 private:
  mutable time_point now_{};
};

// A sleeper that returns at once.
void noSleep(std::chrono::nanoseconds);

}  // namespace lum::prelauncher_testing
