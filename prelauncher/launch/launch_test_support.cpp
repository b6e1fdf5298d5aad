/*
 * Builds a scratch folder tree and runs shell scripts in it, so that tests can watch real
 * processes without the real programs. Scripts and tests talk through files beside the script:
 * ".record" for how it was called and ".pid" for one that keeps running. Each is written under a
 * temporary name and then renamed, so a reader that finds the file finds it complete. The helpers
 * that wait for these files share one time limit.
 */
#include "prelauncher/launch/launch_test_support.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <stdexcept>

#include "prelauncher/launch/game_launch.h"
#include "prelauncher/launch/launcher_folders.h"
#include "tests/support/temporary_user_folders.h"
#include "tests/support/version_block.h"

namespace lum::prelauncher_testing {
namespace {

constexpr auto kBoundedWait = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// The condition is tested before the clock, so one that already holds returns at once, and one
// that never holds gives false after about 10 s.
template <typename Condition>
bool pollUntil(const Condition& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kBoundedWait;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QThread::msleep(kPollInterval.count());
  }
  return true;
}

QString mkpath(const QString& path) {
  if (!QDir().mkpath(path)) throw std::runtime_error("cannot create " + path.toStdString());
  return path;
}

}  // namespace

const QString& scratchRoot() {
  static const QString root =
      QString::fromStdString(lum::testing::TemporaryUserFolders::forTheProcess().root());
  return root;
}

void clearScratch() {
  QDir root(scratchRoot());
  for (const QString& entry : root.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
    const QString path = root.filePath(entry);
    if (QFileInfo(path).isDir()) {
      QDir(path).removeRecursively();
    } else {
      QFile::remove(path);
    }
  }
  prelauncher::internals::forgetGameOrLauncherStart();
}

QString launcherFolder() {
  // Sets the environment variables first: the install directory is worked out once per process, so
  // asking for it earlier would fix it outside the scratch root.
  scratchRoot();
  return mkpath(environment::launcherInstallDirectory());
}

file_system::Path gameFolder() { return file_system::Path(mkpath(scratchRoot() + "/game").toStdString()); }

void writeFakeProgram(const QString& path, const std::string& behaviour,
                      const fundamentals::Optional<fundamentals::Version>& version) {
  std::string script =
      "#!/bin/sh\n"
      "{ pwd; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; } > \"$0.record.tmp\"\n"
      "mv \"$0.record.tmp\" \"$0.record\"\n" +
      behaviour + "\nexit 0\n";
  // A script of 203 bytes gets (4 - 3) % 4 = 1 line break as padding, and one of 204 bytes gets (4
  // - 0) % 4 = 0.
  if (version.hasValue()) {
    // The shell never reads past "exit"; the block must start at a 4-byte boundary.
    script.append((4 - script.size() % 4) % 4, '\n');
    const fundamentals::Version& v = version.value();
    const testing::VersionBlock block = testing::makeVersionBlock(v.major, v.minor, v.patch, v.build);
    script.append(reinterpret_cast<const char*>(block.data()), block.size());
  }
  // A record from an earlier run would end waitForRecord before the new program has run.
  QFile::remove(path + ".record");
  std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << script;
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

std::string keepRunningBehaviour() {
  // exec puts sleep in the shell's place under the same pid, so killing the pid from the file ends
  // the sleep itself; left alone, it ends after 60 s.
  return "echo $$ > \"$0.pid.tmp\"; mv \"$0.pid.tmp\" \"$0.pid\"; exec sleep 60";
}

fundamentals::Optional<ProgramRecord> readRecord(const QString& path) {
  QFile file(path + ".record");
  if (!file.open(QIODevice::ReadOnly)) return {};
  // A record with the lines "/tmp/bin" and "-x" splits into these two and an empty last piece,
  // giving that working folder and one argument. An empty file gives a single piece and counts as
  // no record.
  QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
  if (lines.size() < 2) return {};
  lines.removeLast();  // after the final line break
  ProgramRecord record;
  record.workingFolder = lines.takeFirst();
  record.arguments = lines;
  return record;
}

fundamentals::Optional<ProgramRecord> waitForRecord(const QString& path) {
  pollUntil([&] { return QFile::exists(path + ".record"); });
  return readRecord(path);
}

pid_t runningProgramPid(const QString& path) {
  QFile file(path + ".pid");
  if (!pollUntil([&] { return file.exists(); }) || !file.open(QIODevice::ReadOnly)) return 0;
  return static_cast<pid_t>(file.readAll().trimmed().toLong());
}

bool isAlive(pid_t pid) {
  QFile status(QString("/proc/%1/stat").arg(pid));
  if (pid <= 0 || !status.open(QIODevice::ReadOnly)) return false;
  const QString text = QString::fromUtf8(status.readAll());
  // The state letter follows the program name in parentheses. The name may contain ")" itself, so
  // the last one counts: in "42 (a) b) S 1" the letter two places after it is "S".
  const QString state = text.mid(text.lastIndexOf(')') + 2, 1);
  return state != "Z" && state != "X";
}

void stopRunningProgram(const QString& path) {
  const pid_t pid = runningProgramPid(path);
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  // A killed child stays a zombie until its parent collects it; isAlive counts that as gone, so
  // the wait can end.
  pollUntil([&] { return !isAlive(pid); });
}

RunningFamilyProgram::RunningFamilyProgram(const QString& executableName) {
  const QString locks = launcherFolder() + "/locks";
  const QString program = mkpath(scratchRoot() + "/running") + "/" + executableName;
  mkpath(locks);
  QFile::remove(program);
  QFile::copy(QString::fromUtf8(LUM_INSTANCE_TEST_PROGRAM), program);
  process_.start(program, {"--lock-file", locks + "/" + executableName + ".lock"});
  ready_ = process_.waitForReadyRead(10000);
}

RunningFamilyProgram::~RunningFamilyProgram() {
  // Closing the program's input tells it to end, so this must come before the wait, which would
  // otherwise run to its limit.
  end();
  process_.waitForFinished(10000);
}

configuration::LauncherConfiguration makeConfiguration() {
  configuration::LauncherConfiguration configuration;
  configuration.revision = 3;
  configuration.executables.emplace("default", configuration::Executable{file_system::Path("."), "game.exe"});
  configuration.executables.emplace("other",
                                    configuration::Executable{file_system::Path("bin"), "other.exe"});
  configuration.gameId = environment::LumGameId("game-1");
  configuration.platform = fundamentals::SupportedPlatform("steam");
  configuration.fallback = "default";
  return configuration;
}

void noSleep(std::chrono::nanoseconds) {}

}  // namespace lum::prelauncher_testing
