#pragma once

#include <QString>

#include "foundation/fundamentals/version.h"

namespace lum::environment {

// The launcher found in its install folder, compared with the pre-launcher's own version.
struct InstalledLauncherStatus {
  // Missing, unreadable, or older than the pre-launcher.
  bool outdated = true;
  // 0.0.0.0 when missing or unreadable.
  fundamentals::Version installedVersion{};
};

// Reads the file version of the launcher in `installFolder`. Never throws: any failure answers that the
// launcher is older, so that the installer runs.
InstalledLauncherStatus detectInstalledLauncher(const QString& installFolder);

}  // namespace lum::environment
