#pragma once

#include <string>

#include "foundation/fundamentals/scope_guard.h"

namespace lum::sql_fundamentals {

class DatabaseSession;

// Holds a session's store write lock from construction to the end of the scope. Both steps are logged
// on the "Database" channel; the guard's name is logged when it releases the lock.
class DatabaseSessionLockGuard : public fundamentals::NamedScopeGuard {
 public:
  DatabaseSessionLockGuard(std::string name, DatabaseSession& session);
};

}  // namespace lum::sql_fundamentals
