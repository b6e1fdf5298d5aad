/*
 * Picks a configured executable and starts the game with it, making a second attempt only after an
 * exception. Without the option both attempts use the same key, so a missing entry throws twice
 * and the second exception reaches the caller.
 */
#include "prelauncher/launch/direct_game_launch.h"

#include <exception>

#include "foundation/logging/log.h"
#include "prelauncher/launch/game_launch.h"

namespace lum::prelauncher_application::internals {

bool launchGameDirectly(const file_system::Path& gameFolder,
                        const configuration::LauncherConfiguration& configuration, const Options& options) {
  const QString& key = options.fallback.hasValue() ? options.fallback.value() : configuration.fallback;
  try {
    // The lookup sits inside the try, so an unknown name given by the option leads to the second
    // attempt.
    return prelauncher::launchGame(gameFolder, configuration.executables.at(key), options.forwardedArguments)
        .hasValue();
  } catch (const std::exception& error) {
    service_library::logError("Failed to adapt arguments before directly starting the game. Error: {}.",
                              error.what());
  }
  // A launch that fails without an exception is not retried; this one may throw.
  return prelauncher::launchGame(gameFolder, configuration.executables.at(configuration.fallback),
                                 options.forwardedArguments)
      .hasValue();
}

}  // namespace lum::prelauncher_application::internals
