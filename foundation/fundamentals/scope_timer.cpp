/*
 * Supplies a scope guard with a closing action that logs the time since construction.
 */
#include "foundation/fundamentals/scope_timer.h"

#include <chrono>

#include "foundation/logging/log.h"

namespace lum::fundamentals {
namespace {

constexpr const char* kTimerChannel = "Timer";

std::chrono::nanoseconds steadyNow() {
  return std::chrono::steady_clock::now().time_since_epoch();
}

std::function<void()> reportElapsed(const std::string& name) {
  // Read before the start line is logged, so the time spent logging it counts too.
  const auto start = steadyNow();
  service_library::logChannelInformation(kTimerChannel, "{} started.", name);
  // Copies the name, since the action outlives the parameter.
  return [name, start] {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(steadyNow() - start);
    service_library::logChannelInformation(kTimerChannel, "{} took {} milliseconds.", name, elapsed.count());
  };
}

}  // namespace

ScopeTimer::ScopeTimer(const std::string& name) : NamedScopeGuard(name, reportElapsed(name)) {}

}  // namespace lum::fundamentals
