#include "http/storage/internal/database_session_lock_guard.h"

#include <functional>
#include <utility>

#include "foundation/logging/log.h"
#include "http/storage/database_session.h"
#include "http/storage/internal/database_channel.h"

namespace lum::sql_fundamentals {
namespace {

// Locks before the guard is armed: a lock that fails must not release a lock that someone else holds.
std::function<void()> lockAndMakeRelease(DatabaseSession& session) {
  service_library::logChannelInformation(kDatabaseChannel, "Taking store write lock for session '{}'.",
                                         session.name());
  session.lockStoreWrite();
  return [&session] {
    session.unlockStoreWrite();
    service_library::logChannelInformation(kDatabaseChannel, "Released store write lock for session '{}'.",
                                           session.name());
  };
}

}  // namespace

DatabaseSessionLockGuard::DatabaseSessionLockGuard(std::string name, DatabaseSession& session)
    : NamedScopeGuard(std::move(name), lockAndMakeRelease(session)) {}

}  // namespace lum::sql_fundamentals
