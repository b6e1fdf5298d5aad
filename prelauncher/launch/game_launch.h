#pragma once

#include <QStringList>
#include <QtGlobal>
#include <memory>

#include "foundation/file_system/path.h"
#include "foundation/fundamentals/optional.h"
#include "foundation/processes/child_start.h"
#include "prelauncher/configuration/launcher_configuration.h"

namespace lum::prelauncher {

// The process identifier of a started game; empty when it could not be started.
using GameLaunchResult = fundamentals::Optional<qint64>;

// Starts the game's `executable` detached with `arguments`, in the executable's folder: the entry's
// folder below `gameFolder`, or the entry's folder itself when it is absolute. Throws PathError when the
// paths cannot be formed.
GameLaunchResult launchGame(const file_system::Path& gameFolder, const configuration::Executable& executable,
                            const QStringList& arguments);

// The start that launchGame makes, prepared so that it can be run later from a signal handler. Throws
// PathError when the paths cannot be formed.
std::unique_ptr<process_launching::DetachedStart> prepareGameStart(const file_system::Path& gameFolder,
                                                                   const configuration::Executable& executable,
                                                                   const QStringList& arguments);

// Whether this process has already started the game or the launcher. Crash handling reads it so that a
// crash after a successful start does not start the game a second time. Safe in a signal handler.
bool gameOrLauncherStarted() noexcept;
// Called after each successful start of the game or the launcher. Safe in a signal handler.
void recordGameOrLauncherStarted() noexcept;

}  // namespace lum::prelauncher
