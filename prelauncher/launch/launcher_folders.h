#pragma once

#include <QString>
#include <string_view>

#include "foundation/error_handling/traced_error.h"
#include "foundation/file_system/path.h"
#include "foundation/fundamentals/optional.h"

namespace lum::environment {

// The launcher's per-user folders; the texts use "/" separators.
struct LauncherFolders {
  QString installDirectory;         // <per-user data>/Programs/Quillmoor Lum/ZODazodezar
  QString configDirectory;          // <install>/config
  file_system::Path logsDirectory;  // <install>/logs
};

// The folders below the per-user local application data folder; none when that folder is unknown
// (empty), so that nothing is ever placed at the root of the file system.
fundamentals::Optional<LauncherFolders> makeLauncherFolders(std::string_view perUserDataFolder);

// Raised by the folder getters when the per-user folder cannot be obtained.
class LauncherFoldersUnavailable : public error_handling::TracedError {
 public:
  LauncherFoldersUnavailable();
};

// The process-wide folders, computed on first use (never during static initialisation) and kept.
// When this answers false the launcher cannot be used: the caller starts the game directly, and the
// getters below throw LauncherFoldersUnavailable.
bool launcherFoldersAvailable();
const QString& launcherInstallDirectory();
const QString& launcherConfigDirectory();
const file_system::Path& launcherLogsDirectory();

}  // namespace lum::environment
