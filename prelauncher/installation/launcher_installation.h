#pragma once

#include "foundation/file_system/path.h"
#include "prelauncher/command_line/options.h"
#include "prelauncher/configuration/launcher_configuration.h"
#include "prelauncher/installation/launcher_exit_wait.h"
#include "prelauncher/launch/child_process.h"

namespace lum::prelauncher_application::internals {

// Every wait of the installation step.
struct InstallationWaits {
  ChildProcessWaits installer = kInstallerWaits;
  ChildProcessWaits legacyUninstaller = kLegacyUninstallerWaits;
  ChildProcessWaits launcherCommand = kLauncherCommandWaits;
  LauncherExitWait launcherExit;
};

// Makes sure a launcher at least as new as the pre-launcher is installed: removes a legacy uninstaller,
// runs the installer of the game folder when the launcher was missing (`launcherExisted` false) or is
// older, migrates the launcher's data from an older version, then waits for the launcher and its updater
// to exit. When the installer fails, starts the game directly and answers false. Throws
// environment::LauncherFoldersUnavailable when the launcher's folders are unknown.
bool installLauncherIfNeeded(const Options& options, const file_system::Path& gameFolder,
                             const configuration::LauncherConfiguration& configuration, bool launcherExisted,
                             const InstallationWaits& waits = {});

}  // namespace lum::prelauncher_application::internals
