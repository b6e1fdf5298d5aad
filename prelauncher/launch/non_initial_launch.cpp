#include "prelauncher/launch/non_initial_launch.h"

#include <exception>

#include "foundation/file_system/delete.h"
#include "foundation/fundamentals/scope_guard.h"
#include "foundation/logging/log.h"

namespace lum::prelauncher_application::internals {

bool isNonInitialGameLaunch(const configuration::LauncherConfiguration& configuration) {
  try {
    prelauncher::NonInitialLaunchFile file(prelauncher::nonInitialLaunchFilePath());
    const fundamentals::NamedScopeGuard cleanUp("Non-initial launch cleanup",
                                                [&file] { cleanUpNonInitialLaunchFile(file); });
    const auto contents = file.read();
    if (!contents.hasValue()) return false;

    const prelauncher::NonInitialLaunchFile::Contents& named = contents.value();
    service_library::logDebug("Retrieved game '{}' on platform '{}' from the non-initial launch file.",
                              named.gameId.toStdString(), named.platform);
    if (named.gameId == configuration.gameId.value() && named.platform == configuration.platform) return true;

    service_library::logWarning(
        "Ignoring stale non-initial launch file: expected game '{}' on platform '{}', got game '{}' on "
        "platform '{}'.",
        configuration.gameId, configuration.platform, named.gameId.toStdString(), named.platform);
    return false;
  } catch (const std::exception& error) {
    service_library::logError("Error while checking for non-initial game launch: {}. Assuming false.",
                              error.what());
    return false;
  }
}

void cleanUpNonInitialLaunchFile(prelauncher::NonInitialLaunchFile& file) {
  try {
    // Its own failures are logged there; a missing file counts as deleted.
    file_system::deleteObject(file.path());
    file.clear();
  } catch (const std::exception& error) {
    service_library::logError(
        "Failed to clean up after determining if ZODazodezar was launched for a non-initial game: {}",
        error.what());
  }
}

}  // namespace lum::prelauncher_application::internals
