#include "prelauncher/launch/game_launch.h"

#include <QDir>
#include <QProcess>
#include <atomic>

#include "foundation/logging/log.h"
#include "prelauncher/command_line/argument_list_text.h"

namespace lum::prelauncher {
namespace {

constinit std::atomic<bool> startedGameOrLauncher{false};
static_assert(std::atomic<bool>::is_always_lock_free);

file_system::Path executableFolder(const file_system::Path& gameFolder,
                                   const configuration::Executable& executable) {
  if (QDir::isAbsolutePath(QString::fromStdString(executable.directoryPath.string()))) {
    return executable.directoryPath;
  }
  return gameFolder / executable.directoryPath;
}

}  // namespace

GameLaunchResult launchGame(const file_system::Path& gameFolder, const configuration::Executable& executable,
                            const QStringList& arguments) {
  service_library::logInformation("Requested to launch the game.");
  const file_system::Path folder = executableFolder(gameFolder, executable);
  const file_system::Path program = folder / executable.fileName.toStdString();
  service_library::logDebug("Game launching (exec: {}) with arguments: {}", program,
                            prelauncher_application::argumentListForLog(arguments));

  qint64 pid = -1;
  if (!QProcess::startDetached(QString::fromStdString(program.string()), arguments,
                               QString::fromStdString(folder.string()), &pid)) {
    service_library::logError("Failed to launch game!");
    return {};
  }
  recordGameOrLauncherStarted();
  service_library::logInformation("The game was launched under PID {}.", pid);
  return GameLaunchResult(pid);
}

bool gameOrLauncherStarted() noexcept { return startedGameOrLauncher.load(); }

void recordGameOrLauncherStarted() noexcept { startedGameOrLauncher.store(true); }

}  // namespace lum::prelauncher
