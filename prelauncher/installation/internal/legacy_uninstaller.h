#pragma once

#include "foundation/file_system/path.h"
#include "prelauncher/launch/child_process.h"

namespace lum::prelauncher_application::legacy {

// Runs the uninstaller that an earlier installation left in the launcher's install folder, then deletes
// it and its companion files. Its outcome is only logged. An uninstaller still running after the finish
// wait is left running, and its files are kept for it.
void uninstallLegacyInstaller(const file_system::Path& launcherFolder,
                              const ChildProcessWaits& waits = kLegacyUninstallerWaits);

}  // namespace lum::prelauncher_application::legacy
