/*
 * Checks whether either of two programs runs and, when one does, polls until both have ended or
 * the time-out passes. The lock files serve the log alone: isRunning() decides both whether to
 * wait and when to stop. Standard exceptions end in a warning here, so the caller carries on
 * either way.
 */
#include "prelauncher/installation/launcher_exit_wait.h"

#include <exception>

#include "foundation/logging/log.h"
#include "prelauncher/launch/launcher_instances.h"

namespace lum::prelauncher_application::internals {
namespace {

bool neitherRunning(const instance::LauncherInstance& launcher, const instance::UpdaterInstance& updater) {
  return !launcher.isRunning() && !updater.isRunning();
}

}  // namespace

void waitUntilLauncherIsNotRunning(const LauncherExitWait& wait) {
  try {
    const instance::LauncherInstance& launcher = instance::LauncherInstance::instance();
    const instance::UpdaterInstance& updater = instance::UpdaterInstance::instance();
    if (neitherRunning(launcher, updater)) {
      service_library::logInformation("Neither ZODazodezar nor DOVazizive are running. Continuing.");
      return;
    }
    // The PID may be missing although the program runs, as when its mutex is its sole trace; the
    // wait then goes on without this line.
    if (const auto pid = launcher.lockFile().readPid(); pid.hasValue()) {
      service_library::logInformation("Detected ZODazodezar running under PID {}.", pid.value());
    }
    if (const auto pid = updater.lockFile().readPid(); pid.hasValue()) {
      service_library::logInformation("Detected DOVazizive running under PID {}.", pid.value());
    }
    service_library::logInformation("Waiting up to {}s until neither ZODazodezar nor DOVazizive are running.",
                                    wait.timeout.count());
    fundamentals::waitUntil([&] { return neitherRunning(launcher, updater); }, *wait.clock, wait.interval,
                            wait.timeout, wait.sleep);
    service_library::logInformation("Finished waiting until ZODazodezar and DOVazizive exited.");
  } catch (const std::exception&) {
    // A time-out arrives here as an exception too, so the program may still be running afterwards.
    service_library::logWarning("An exception occurred while waiting. Will run ZODazodezar anyway.");
  }
}

}  // namespace lum::prelauncher_application::internals
