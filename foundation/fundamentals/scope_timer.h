#pragma once

#include <string>

#include "foundation/fundamentals/scope_guard.h"

namespace lum::fundamentals {

// Logs "{} started." and, when the scope ends, "{} took {} milliseconds." on the "Timer" channel.
// Reads the standard steady clock directly: it measures, it does not wait.
class ScopeTimer : public NamedScopeGuard {
 public:
  explicit ScopeTimer(const std::string& name);
};

}  // namespace lum::fundamentals
