/*
 * Runs a named action when the scope ends, and logs what it throws.
 */
#include "foundation/fundamentals/scope_guard.h"

#include <exception>
#include <utility>

#include "foundation/logging/log.h"

namespace lum::fundamentals {

NamedScopeGuard::NamedScopeGuard(std::string name, std::function<void()> action)
    : name_(std::move(name)), action_(std::move(action)) {}

NamedScopeGuard::~NamedScopeGuard() {
  // Calling an empty std::function would throw, so a guard without an action ends silently.
  if (!action_) return;
  service_library::logDebug("Executing '{}'.", name_);
  // An exception escaping a destructor would terminate the program.
  try {
    action_();
  } catch (const std::exception& error) {
    service_library::logError("Error while destroying '{}'. {}", name_, error.what());
  } catch (...) {
    service_library::logError("Unknown error while destroying '{}'!", name_);
  }
}

}  // namespace lum::fundamentals
