#pragma once

#include <string>

#include "foundation/single_instance/application_instance.h"

namespace lum::instance {

// The lock folder of the launcher family: "<launcher install folder>/locks". Throws
// environment::LauncherFoldersUnavailable when the launcher's folders are unknown.
std::string getLocksDirectory();

// The running launcher: its mutex, or a live "ZODazodezar.exe.lock".
class LauncherInstance : public single_instance::ApplicationInstance {
 public:
  // Made on first use and kept until the process exits.
  static const LauncherInstance& instance();

 private:
  LauncherInstance();
};

// The running updater: its mutex, or a live "DOVazizive.exe.lock".
class UpdaterInstance : public single_instance::ApplicationInstance {
 public:
  // Made on first use and kept until the process exits.
  static const UpdaterInstance& instance();

 private:
  UpdaterInstance();
};

}  // namespace lum::instance
