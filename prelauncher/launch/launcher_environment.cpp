/*
 * Keeps the store client's update channel as the environment name; instance() reads the settings
 * once, so later changes to them are not seen.
 */
#include "prelauncher/launch/launcher_environment.h"

#include "foundation/environment/environment_settings.h"

namespace lum::environment {

LauncherEnvironment::LauncherEnvironment(const fundamentals::Optional<std::string>& updateChannel)
    : environmentName_(updateChannel.valueOr("master")) {}

const LauncherEnvironment& LauncherEnvironment::instance() {
  static const LauncherEnvironment environment(environmentSettings().updateChannel);
  return environment;
}

}  // namespace lum::environment
