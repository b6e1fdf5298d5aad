#pragma once

#include "prelauncher/configuration/launcher_configuration.h"
#include "prelauncher/launch/non_initial_launch_file.h"

namespace lum::prelauncher_application::internals {

// Whether the non-initial launch file names this game and platform. The file is deleted afterwards,
// whatever it held; every failure is logged and answered with false.
bool isNonInitialGameLaunch(const configuration::LauncherConfiguration& configuration);

// Deletes the file and forgets what was read. Failures are only logged.
void cleanUpNonInitialLaunchFile(prelauncher::NonInitialLaunchFile& file);

}  // namespace lum::prelauncher_application::internals
