#include "prelauncher/launch/launcher_instances.h"

#include <QDir>

#include "prelauncher/launch/launcher_folders.h"
#include "prelauncher/launch/launcher_program_interface.h"

namespace lum::instance {
namespace {

single_instance::InstanceInformation programInformation(const char* mutexName, const char* executableName) {
  return single_instance::InstanceInformation(fundamentals::Optional<std::string>(mutexName),
                                              fundamentals::Optional<std::string>(executableName), {}, {});
}

}  // namespace

std::string getLocksDirectory() {
  return QDir::cleanPath(environment::launcherInstallDirectory() + QDir::separator() +
                         launcher_interface::locksFolderName)
      .toStdString();
}

LauncherInstance::LauncherInstance()
    : ApplicationInstance(getLocksDirectory(),
                          programInformation(launcher_interface::launcherMutexName,
                                             launcher_interface::launcherExecutableName)) {}

const LauncherInstance& LauncherInstance::instance() {
  static const LauncherInstance launcher;
  return launcher;
}

UpdaterInstance::UpdaterInstance()
    : ApplicationInstance(getLocksDirectory(),
                          programInformation(launcher_interface::updaterMutexName,
                                             launcher_interface::updaterExecutableName)) {}

const UpdaterInstance& UpdaterInstance::instance() {
  static const UpdaterInstance updater;
  return updater;
}

}  // namespace lum::instance
