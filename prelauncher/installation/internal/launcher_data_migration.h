#pragma once

#include <QString>

#include "foundation/fundamentals/version.h"
#include "prelauncher/launch/child_process.h"

namespace lum::prelauncher_application {

// Asks the launcher in `folder` to migrate its data from `previousVersion` (0.0.0.0 after a fresh
// installation), judged as a launcher command. Throws LauncherVerificationFailed.
void migrateLauncherData(const fundamentals::Version& previousVersion, const QString& folder,
                         const QString& executableName,
                         const ChildProcessWaits& waits = kLauncherCommandWaits);

}  // namespace lum::prelauncher_application
