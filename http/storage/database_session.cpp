/*
 * Opens a SQLite session through POCO, installs its busy handler and ties it to the write mutex
 * chosen by its uri(). Sessions on one file therefore take turns writing, while the registration
 * lists them by name. Locking and unlocking both close an open transaction around the mutex step
 * and begin a new one after it.
 */
#include "http/storage/database_session.h"

#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/SQLite/Utility.h>
#include <Poco/Exception.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <optional>
#include <utility>

#include "foundation/fundamentals/scope_timer.h"
#include "http/storage/database_errors.h"
#include "http/storage/internal/busy_handler.h"
#include "http/storage/internal/database_session_lock_guard.h"
#include "http/storage/internal/database_statement.h"
#include "http/storage/internal/store_write_mutexes.h"

namespace lum::sql_fundamentals {
namespace {

constexpr const char* kConnector = "SQLite";

Poco::Data::Session openSession(const std::string& path, const std::string& name,
                                std::chrono::seconds connectionTimeout) {
  // A function-local static is initialised once even when several threads open sessions, so the
  // connector is registered before the first session needs it.
  static const bool registered = [] {
    Poco::Data::SQLite::Connector::registerConnector();
    return true;
  }();
  static_cast<void>(registered);
  try {
    return Poco::Data::Session(kConnector, path, static_cast<std::size_t>(connectionTimeout.count()));
  } catch (const Poco::Exception& exception) {
    throw GeneralDatabaseError(fmt::format("Failed to connect to database '{}' for '{}'.", path, name),
                               exception);
  }
}

}  // namespace

// The name parameter is moved into name_, so registration_ and the messages below read name_.
// SQLite receives `this` as the handler's argument, so the session must stay at one address while
// its connection is open.
DatabaseSession::DatabaseSession(std::string name, const std::string& path,
                                 std::chrono::milliseconds busyTimeout,
                                 std::chrono::seconds connectionTimeout)
    : Poco::Data::Session(openSession(path, name, connectionTimeout)),
      name_(std::move(name)),
      storeWriteLock_(internals::storeWriteMutex(uri()), std::defer_lock),
      busyTimeout_(busyTimeout),
      registration_(uri(), name_) {
  try {
    int result = sqlite3_initialize();
    if (result == SQLITE_OK) {
      result = sqlite3_busy_handler(Poco::Data::SQLite::Utility::dbHandle(*this), &busyHandler, this);
    }
    if (result != SQLITE_OK) {
      throw GeneralDatabaseError(
          fmt::format("Failed to set the SQLite busy handler. Error Code: {}", result));
    }
  } catch (const Poco::Exception& exception) {
    throw GeneralDatabaseError(fmt::format("Failed to connect to database '{}' for '{}'.", path, name_),
                               exception);
  }
}

DatabaseSession::~DatabaseSession() = default;

void DatabaseSession::lockStoreWrite() {
  if (storeWriteLock_.owns_lock()) {
    throw GeneralDatabaseError(fmt::format("Session '{}' is already locked!", name_));
  }
  const bool inTransaction = isTransaction();
  if (inTransaction) commit();
  storeWriteLock_.lock();
  if (inTransaction) begin();
}

void DatabaseSession::unlockStoreWrite() {
  if (!storeWriteLock_.owns_lock()) {
    throw GeneralDatabaseError(fmt::format("Session '{}' is already unlocked!", name_));
  }
  const bool inTransaction = isTransaction();
  // Committing before the unlock puts the changes in the file before another session can take the
  // lock. If the commit throws, the lock stays held.
  if (inTransaction) commit();
  storeWriteLock_.unlock();
  if (inTransaction) begin();
}

void DatabaseSession::vacuum() {
  // Taken only when free, since lockStoreWrite throws on a second taking. Declared first, the
  // guard outlives the statement and the timer. SQLite refuses VACUUM inside a transaction, so
  // none may be open here.
  std::optional<DatabaseSessionLockGuard> lock;
  if (!holdsStoreWriteLock()) lock.emplace("SQLite VACUUM", *this);
  const fundamentals::ScopeTimer timer("SQLite VACUUM");
  WriteStatement statement(*this);
  statement << "VACUUM", Poco::Data::Keywords::now;
}

}  // namespace lum::sql_fundamentals
