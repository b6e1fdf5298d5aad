#include "prelauncher/launch/game_launch.h"

#include <QDir>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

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

std::unique_ptr<process_launching::DetachedStart> prepareGameStart(const file_system::Path& gameFolder,
                                                                   const configuration::Executable& executable,
                                                                   const QStringList& arguments) {
  const file_system::Path folder = executableFolder(gameFolder, executable);
  const file_system::Path program = folder / executable.fileName.toStdString();
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(arguments.size()));
  for (const QString& argument : arguments) texts.push_back(argument.toStdString());
  return std::make_unique<process_launching::DetachedStart>(program.string(), std::move(texts), folder.string());
}

GameLaunchResult launchGame(const file_system::Path& gameFolder, const configuration::Executable& executable,
                            const QStringList& arguments) {
  service_library::logInformation("Requested to launch the game.");
  const std::unique_ptr<process_launching::DetachedStart> start =
      prepareGameStart(gameFolder, executable, arguments);
  service_library::logDebug("Game launching (exec: {}) with arguments: {}", start->program(),
                            prelauncher_application::argumentListForLog(arguments));

  const process_launching::ChildStart started = start->start();
  if (!started.started()) {
    service_library::logError("Failed to launch game!");
    service_library::logDebug("The game's start failed: {}", std::strerror(started.error));
    return {};
  }
  recordGameOrLauncherStarted();
  service_library::logInformation("The game was launched under PID {}.", started.pid);
  return GameLaunchResult(static_cast<qint64>(started.pid));
}

bool gameOrLauncherStarted() noexcept { return startedGameOrLauncher.load(); }

void recordGameOrLauncherStarted() noexcept { startedGameOrLauncher.store(true); }

}  // namespace lum::prelauncher
