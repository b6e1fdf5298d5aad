#pragma once

#include "foundation/environment/environment_settings.h"
#include "foundation/logging/logging_settings.h"

namespace lum::prelauncher {

// The pre-launcher's logging settings from the store client's: its channels, level and file limits, with a
// console channel on the standard log stream and no per-channel files.
service_library::LoggingSettings makeLoggingSettings(const environment::EnvironmentSettings& settings);

// Sets up logging into "RADeveveveroru.log" in the launcher's logs folder. Without the launcher's folders
// there is no log file; the console and the ring of recent lines are set up all the same.
void startProgramLogging();

}  // namespace lum::prelauncher
