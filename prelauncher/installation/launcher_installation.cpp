/*
 * Brings the installed launcher up to date in a fixed order: clear out a legacy uninstaller, read
 * the installed version, install, migrate, wait for exit. One status, read before installing,
 * decides both the installation and the migration, so it must not be refreshed in between. A
 * failed installer is the one path that returns false.
 */
#include "prelauncher/installation/launcher_installation.h"

#include <exception>

#include "foundation/file_system/file_queries.h"
#include "foundation/logging/log.h"
#include "prelauncher/installation/internal/installed_launcher.h"
#include "prelauncher/installation/internal/launcher_data_migration.h"
#include "prelauncher/installation/internal/launcher_installer.h"
#include "prelauncher/installation/internal/legacy_uninstaller.h"
#include "prelauncher/launch/direct_game_launch.h"
#include "prelauncher/launch/launcher_folders.h"
#include "prelauncher/launch/launcher_program_interface.h"

namespace lum::prelauncher_application::internals {

bool installLauncherIfNeeded(const Options& options, const file_system::Path& gameFolder,
                             const configuration::LauncherConfiguration& configuration, bool launcherExisted,
                             const InstallationWaits& waits) {
  const QString& installFolder = environment::launcherInstallDirectory();
  const file_system::Path launcherFolder(installFolder.toStdString());

  // A setup program in the game folder keeps the legacy uninstaller from running. Detection comes
  // afterwards, so it sees the folder as the uninstaller left it.
  if (!file_system::fileExists((gameFolder / launcher_interface::setupExecutableName).string()) &&
      file_system::fileExists((launcherFolder / launcher_interface::legacyUninstallerName).string())) {
    legacy::uninstallLegacyInstaller(launcherFolder, waits.legacyUninstaller);
  }

  // Taken before installing, so that a fresh installation migrates from 0.0.0.0.
  const environment::InstalledLauncherStatus status = environment::detectInstalledLauncher(installFolder);
  if (!launcherExisted || status.outdated) {
    service_library::logInformation(
        "ZODazodezar is not installed or it is out of date at '{}', version {}. Running the installer.",
        launcherFolder, status.installedVersion);
    if (!runLauncherInstaller(gameFolder, waits.installer)) {
      service_library::logError("Failed to install ZODazodezar! Falling back to launching the game.");
      // The result is dropped: the answer is false whether or not the game started, and an
      // exception from the fallback leaves this function.
      launchGameDirectly(gameFolder, configuration, options);
      return false;
    }
  }

  if (status.outdated) {
    try {
      migrateLauncherData(status.installedVersion, installFolder, launcher_interface::launcherExecutableName,
                          waits.launcherCommand);
    } catch (const std::exception& error) {
      service_library::logError("Failed to run the command to migrate data. {}", error.what());
    }
  }
  // Also after a failed migration: the launcher must not be verified or started while it or its updater
  // still runs.
  waitUntilLauncherIsNotRunning(waits.launcherExit);
  return true;
}

}  // namespace lum::prelauncher_application::internals
