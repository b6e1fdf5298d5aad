#pragma once

#include <QString>

#include "foundation/file_system/path.h"
#include "prelauncher/command_line/options.h"
#include "prelauncher/configuration/launcher_configuration.h"
#include "prelauncher/launch/child_process.h"

namespace lum::prelauncher_application {

// Runs the launcher in `folder` with its verify switch and judges it (waitForLauncherCommand). Throws
// LauncherVerificationFailed.
void verifyLauncher(const QString& folder, const QString& executableName,
                    const ChildProcessWaits& waits = kLauncherCommandWaits);

namespace internals {

// Verifies the installed launcher. When that fails in any way, starts the game directly and answers false.
bool verifyLauncherOrLaunchGame(const Options& options, const file_system::Path& gameFolder,
                                const configuration::LauncherConfiguration& configuration,
                                const ChildProcessWaits& waits = kLauncherCommandWaits);

}  // namespace internals

}  // namespace lum::prelauncher_application
