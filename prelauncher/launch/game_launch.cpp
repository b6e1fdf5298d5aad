/*
 * Turns a configured executable into a detached start and guards against starting the game or the
 * launcher twice in one run. Starts made through startGameOrLauncherOnce share one atomic flag,
 * claimed before the start and given back if it fails. launchGame builds the start first, so an
 * exception while building leaves the flag unclaimed.
 */
#include "prelauncher/launch/game_launch.h"

#include <QDir>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/logging/log.h"
#include "foundation/strings/local_bytes.h"
#include "prelauncher/command_line/argument_list_text.h"

namespace lum::prelauncher {
namespace {

constinit std::atomic<bool> startedGameOrLauncher{false};
static_assert(std::atomic<bool>::is_always_lock_free);

file_system::Path executableFolder(const file_system::Path& gameFolder,
                                   const configuration::Executable& executable) {
  // A relative folder is taken from the game folder, so `bin` under `/games/a` gives
  // `/games/a/bin`.
  if (QDir::isAbsolutePath(fundamentals::fromLocalBytes(executable.directoryPath.string()))) {
    return executable.directoryPath;
  }
  return gameFolder / executable.directoryPath;
}

}  // namespace

std::unique_ptr<process_launching::DetachedStart> prepareGameStart(const file_system::Path& gameFolder,
                                                                   const configuration::Executable& executable,
                                                                   const QStringList& arguments) {
  const file_system::Path folder = executableFolder(gameFolder, executable);
  const file_system::Path program = folder / fundamentals::toLocalBytes(executable.fileName);
  // The working folder is the executable's folder, which need not be the game folder.
  return std::make_unique<process_launching::DetachedStart>(
      program.string(), fundamentals::toLocalBytes(arguments), folder.string());
}

GameLaunchResult launchGame(const file_system::Path& gameFolder, const configuration::Executable& executable,
                            const QStringList& arguments) {
  service_library::logInformation("Requested to launch the game.");
  const std::unique_ptr<process_launching::DetachedStart> start =
      prepareGameStart(gameFolder, executable, arguments);
  service_library::logDebug("Game launching (exec: {}) with arguments: {}", start->program(),
                            prelauncher_application::argumentListForLog(arguments));

  // An empty optional means that another start holds the claim, while a filled one may still carry
  // a failed start. Both give the caller an empty result.
  const std::optional<process_launching::ChildStart> started = startGameOrLauncherOnce(*start);
  if (!started) {
    service_library::logInformation(
        "The game or ZODazodezar was already started in this run, the game is not started again.");
    return {};
  }
  if (!started->started()) {
    service_library::logError("Failed to launch game!");
    service_library::logDebug("The game's start failed: {}", std::strerror(started->error));
    return {};
  }
  service_library::logInformation("The game was launched under PID {}.", started->pid);
  return GameLaunchResult(static_cast<qint64>(started->pid));
}

std::optional<process_launching::ChildStart> startGameOrLauncherOnce(
    const process_launching::DetachedStart& start) noexcept {
  if (!internals::claimGameOrLauncherStart()) return std::nullopt;
  const process_launching::ChildStart started = start.start();
  // Gives the claim back so that a later start can still go ahead; after a success the flag stays
  // set.
  if (!started.started()) internals::forgetGameOrLauncherStart();
  return started;
}

namespace internals {

bool gameOrLauncherStarted() noexcept { return startedGameOrLauncher.load(); }

// exchange sets the flag and returns its old value in one step, so of two threads only one sees
// false and wins. A separate load and store could let both through.
bool claimGameOrLauncherStart() noexcept { return !startedGameOrLauncher.exchange(true); }

void forgetGameOrLauncherStart() noexcept { startedGameOrLauncher.store(false); }

}  // namespace internals

}  // namespace lum::prelauncher
