/*
 * Works out the launcher's install, configuration and log folders from the per-user data folder
 * and hands out references to them. The result is computed once, on first use, and kept for the
 * process even when it is empty, so the per-user folder must be settled before that.
 * launcherFoldersAvailable reports an empty result as false, while the three directory functions
 * throw LauncherFoldersUnavailable.
 */
#include "prelauncher/launch/launcher_folders.h"

#include <QDir>

#include "foundation/environment/known_folders.h"
#include "prelauncher/launch/launcher_program_interface.h"

namespace lum::environment {
namespace {

QString appended(const QString& folder, const QString& name) {
  return QDir::cleanPath(folder + QDir::separator() + name);
}

// localAppDataPath logs when the per-user folder cannot be obtained.
const fundamentals::Optional<LauncherFolders>& processFolders() {
  static const fundamentals::Optional<LauncherFolders> folders = makeLauncherFolders(localAppDataPath());
  return folders;
}

const LauncherFolders& availableFolders() {
  const fundamentals::Optional<LauncherFolders>& folders = processFolders();
  if (!folders.hasValue()) throw LauncherFoldersUnavailable();
  return folders.value();
}

}  // namespace

fundamentals::Optional<LauncherFolders> makeLauncherFolders(std::string_view perUserDataFolder) {
  if (perUserDataFolder.empty()) return {};
  QString install = QString::fromUtf8(perUserDataFolder.data(), static_cast<int>(perUserDataFolder.size()));
  // Each pass goes one level deeper: "/data" becomes "/data/Programs" after the first name and
  // ends three levels down.
  for (const char* name : {"Programs", "Quillmoor Lum", "ZODazodezar"}) install = appended(install, name);
  // The config and logs folders are derived from install here, before the return statement moves
  // it away.
  QString config = appended(install, launcher_interface::configFolderName);
  file_system::Path logs = file_system::Path(install.toStdString()) / launcher_interface::logsFolderName;
  return fundamentals::Optional<LauncherFolders>(
      LauncherFolders{std::move(install), std::move(config), std::move(logs)});
}

LauncherFoldersUnavailable::LauncherFoldersUnavailable()
    : TracedError(
          "The launcher's folders are unavailable: the per-user local application data folder cannot "
          "be obtained.") {}

bool launcherFoldersAvailable() { return processFolders().hasValue(); }

const QString& launcherInstallDirectory() { return availableFolders().installDirectory; }

const QString& launcherConfigDirectory() { return availableFolders().configDirectory; }

const file_system::Path& launcherLogsDirectory() { return availableFolders().logsDirectory; }

}  // namespace lum::environment
