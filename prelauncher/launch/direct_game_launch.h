#pragma once

#include "foundation/file_system/path.h"
#include "prelauncher/command_line/options.h"
#include "prelauncher/configuration/launcher_configuration.h"

namespace lum::prelauncher_application::internals {

// Starts the game without the launcher: the executable named by the option launcher-fallback, else the
// configuration's fallback, with the forwarded arguments. When that entry cannot be used, tries the
// configuration's fallback once more; a failure of that second attempt leaves as an exception. True when
// the game was started.
bool launchGameDirectly(const file_system::Path& gameFolder,
                        const configuration::LauncherConfiguration& configuration, const Options& options);

}  // namespace lum::prelauncher_application::internals
