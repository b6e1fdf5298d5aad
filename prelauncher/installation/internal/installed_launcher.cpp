#include "prelauncher/installation/internal/installed_launcher.h"

#include <QDir>
#include <exception>

#include "foundation/file_system/file_queries.h"
#include "foundation/file_system/path.h"
#include "foundation/logging/log.h"
#include "foundation/platform/file_version.h"
#include "prelauncher/launch/launcher_program_interface.h"

namespace lum::environment {

InstalledLauncherStatus detectInstalledLauncher(const QString& installFolder) {
  const std::string folder = installFolder.toStdString();
  try {
    const file_system::Path executable(
        QDir::cleanPath(installFolder + QDir::separator() + launcher_interface::launcherExecutableName)
            .toStdString());
    if (!file_system::fileExists(executable.string())) {
      service_library::logInformation("Detected ZODazodezar not installed at '{}'. Pre-launcher version '{}'",
                                      folder, fundamentals::ownVersion);
      return {};
    }
    const fundamentals::Version installed =
        file_system::fileVersionOf(file_system::getFileVersion(executable.string()));
    service_library::logInformation("Detected ZODazodezar version '{}' at '{}'. Pre-launcher version '{}'",
                                    installed, folder, fundamentals::ownVersion);
    return {installed < fundamentals::ownVersion, installed};
  } catch (const std::exception& error) {
    service_library::logWarning(
        "Failed to determine the version of the installed launcher, assuming the launcher is an older "
        "version. {}",
        error.what());
    return {};
  }
}

}  // namespace lum::environment
