#pragma once

#include <QString>
#include <QStringList>

#include "foundation/file_system/path.h"
#include "prelauncher/command_line/options.h"
#include "prelauncher/configuration/launcher_configuration.h"

namespace lum::prelauncher_application::internals {

// The launcher's arguments for a start: game folder, session identifier, first launch (the executable
// was missing before installation), headless (a non-initial launch), fallback, then the forwarded ones.
QStringList buildLauncherArguments(const file_system::Path& gameFolder, bool launcherExisted,
                                   bool nonInitialLaunch, const Options& options,
                                   const QString& sessionIdentifier);

// Starts the installed launcher detached. When it cannot be started, starts the game directly and
// answers false.
bool startLauncher(const Options& options, const file_system::Path& gameFolder,
                   const configuration::LauncherConfiguration& configuration, bool nonInitialLaunch,
                   bool launcherExisted, const QString& sessionIdentifier);

}  // namespace lum::prelauncher_application::internals
