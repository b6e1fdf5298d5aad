#pragma once

#include <QString>

#include "foundation/file_system/path.h"
#include "prelauncher/launch/child_process.h"

// The installers of the launcher that ship in the game folder. Each answers true only when the
// installer ran to its end and reported success; one still running after the finish wait has failed.
namespace lum::prelauncher_application {

// Installs the Windows Installer package `packageName` of the game folder through msiexec, logging to
// the launcher's logs folder.
bool installFromMsi(const file_system::Path& gameFolder, const QString& packageName,
                    const ChildProcessWaits& waits = kInstallerWaits);

// Runs the setup executable `setupName` of the game folder.
bool installFromSetup(const file_system::Path& gameFolder, const QString& setupName,
                      const ChildProcessWaits& waits = kInstallerWaits);

namespace internals {

// The setup executable when the game folder has one, else the package named after the own version.
bool runLauncherInstaller(const file_system::Path& gameFolder,
                          const ChildProcessWaits& waits = kInstallerWaits);

}  // namespace internals

}  // namespace lum::prelauncher_application
