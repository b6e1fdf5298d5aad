#pragma once

#include <chrono>

#include "foundation/fundamentals/simple_clock.h"
#include "foundation/fundamentals/wait_until.h"

namespace lum::prelauncher_application::internals {

// How the pre-launcher waits for the launcher and its updater to exit.
struct LauncherExitWait {
  const fundamentals::SteadyClock* clock = &fundamentals::defaultSteadyClock;
  std::chrono::milliseconds interval{10};
  std::chrono::seconds timeout{5};
  fundamentals::Sleeper sleep = fundamentals::sleepFor;
};

// Waits until neither the launcher nor its updater runs, at most `wait.timeout`. Its failures, the
// time-out included, are logged; the flow goes on either way.
void waitUntilLauncherIsNotRunning(const LauncherExitWait& wait = {});

}  // namespace lum::prelauncher_application::internals
