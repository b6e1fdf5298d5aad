#pragma once

#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>

#include "foundation/file_system/path.h"
#include "foundation/fundamentals/optional.h"
#include "foundation/processes/child_start.h"
#include "prelauncher/configuration/launcher_configuration.h"

namespace lum::prelauncher {

// The process identifier of a started game; empty when it could not be started.
using GameLaunchResult = fundamentals::Optional<qint64>;

// Starts the game's `executable` detached with `arguments`, in the executable's folder: the entry's
// folder below `gameFolder`, or the entry's folder itself when it is absolute. Starts nothing when the
// game or the launcher has been started already (startGameOrLauncherOnce). Throws PathError when the
// paths cannot be formed.
GameLaunchResult launchGame(const file_system::Path& gameFolder, const configuration::Executable& executable,
                            const QStringList& arguments);

// The start that launchGame makes, prepared so that it can be run later from a signal handler. Throws
// PathError when the paths cannot be formed.
std::unique_ptr<process_launching::DetachedStart> prepareGameStart(const file_system::Path& gameFolder,
                                                                   const configuration::Executable& executable,
                                                                   const QStringList& arguments);

// Runs `start` unless the game or the launcher has been started, or is being started, by this process:
// every such start, the pass's and a crash's on any thread, first claims one lock-free flag, so that
// at most one of them runs. A failed start gives the claim back. Empty when the claim was taken. Safe in
// a signal handler.
std::optional<process_launching::ChildStart> startGameOrLauncherOnce(
    const process_launching::DetachedStart& start) noexcept;

namespace internals {

// Whether this process has started the game or the launcher, or is starting one. For tests.
bool gameOrLauncherStarted() noexcept;
// Claims the one start as startGameOrLauncherOnce does; true when this caller got it. For tests.
bool claimGameOrLauncherStart() noexcept;
// Gives the claim back, as a failed start does; tests use it to start many times in one process.
void forgetGameOrLauncherStart() noexcept;

}  // namespace internals

}  // namespace lum::prelauncher
