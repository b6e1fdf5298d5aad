#pragma once

#include <functional>
#include <string>

namespace lum::fundamentals {

// Runs a named clean-up action when the scope ends. The name is logged before the action runs,
// and a failing action is logged, never propagated.
class NamedScopeGuard {
 public:
  NamedScopeGuard(std::string name, std::function<void()> action);
  ~NamedScopeGuard();
  NamedScopeGuard(const NamedScopeGuard&) = delete;
  NamedScopeGuard& operator=(const NamedScopeGuard&) = delete;

 private:
  std::string name_;
  std::function<void()> action_;
};

}  // namespace lum::fundamentals
