/*
 * Crashes the process on purpose, either through an exception or through a raised signal, and
 * picks the variant at random. Both entry points log first and then draw their choice from one
 * helper, which builds a new generator for every draw, so threads share only the lock around its
 * seeding.
 */
#include "prelauncher/crash/crash_triggers.h"

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <random>
#include <stdexcept>

#include "foundation/logging/log.h"
#include "prelauncher/crash/crash_signals.h"
#include "telemetry/problem_reports/problem_report_sender.h"

namespace lum::crash_handling {

void crashException() {
  class Crasher : public std::runtime_error {
   public:
    Crasher() : std::runtime_error("Created a crash via an std::exception.") {}
  };

  service_library::logInformation("Triggering an exception crash...");
  // Odd draws throw the standard exception: 7 % 2 is 1 and throws Crasher, while 8 falls through
  // to the plain text.
  if (internals::drawUniform(1, 4294967295u) % 2 == 1) throw Crasher();
  throw "Created a crash via a non-std::exception";
}

void crashSignal() {
  service_library::logInformation("Triggering a signal crash...");
  const int signal = kRaisedCrashSignals[internals::drawUniform(0, kRaisedCrashSignals.size() - 1)];
  // std::raise returns only after the signal's handler has returned, so the lines below run only
  // if the handling lets this thread go on.
  const int result = std::raise(signal);
  service_library::logInformation("Raised signal {}, result {}.", signal, result);
  // The crash report's sender lives on this thread; it goes before the process's own shutdown.
  problem_reports::shutdownSender();
  std::exit(0);
}

namespace internals {

std::uint64_t drawUniform(std::uint64_t low, std::uint64_t high) {
  static std::mutex seedingMutex;
  std::mt19937_64 generator;
  {
    std::lock_guard lock(seedingMutex);
    std::random_device device;
    // One device value fills the upper 32 bits and another the lower; without the cast, a 32-bit
    // value would be shifted by its full width, which is undefined.
    generator.seed((static_cast<std::uint64_t>(device()) << 32) | device());
  }
  return std::uniform_int_distribution<std::uint64_t>(low, high)(generator);
}

}  // namespace internals

}  // namespace lum::crash_handling
