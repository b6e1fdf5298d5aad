#pragma once

#include <Poco/Data/Session.h>

#include <chrono>
#include <mutex>
#include <string>

#include "http/storage/running_sessions.h"

namespace lum::sql_fundamentals {

// A named POCO Data session on one SQLite file, with a busy handler of its own and the process-wide
// store write lock of its file. Used by one thread at a time.
class DatabaseSession : public Poco::Data::Session {
 public:
  // Throws GeneralDatabaseError when the file cannot be opened or the busy handler cannot be installed.
  DatabaseSession(std::string name, const std::string& path, std::chrono::milliseconds busyTimeout,
                  std::chrono::seconds connectionTimeout);
  ~DatabaseSession();
  DatabaseSession(const DatabaseSession&) = delete;
  DatabaseSession& operator=(const DatabaseSession&) = delete;

  const std::string& name() const noexcept { return name_; }
  // The busy handler lets SQLite wait about this long before it reports a busy database.
  std::chrono::milliseconds busyTimeout() const noexcept { return busyTimeout_; }
  bool holdsStoreWriteLock() const noexcept { return storeWriteLock_.owns_lock(); }

  // Takes the store write lock of this session's file, waiting as long as needed. An open transaction is
  // committed first and begun again afterwards, so the session never waits while holding a write
  // transaction. Throws GeneralDatabaseError when this session already holds the lock.
  void lockStoreWrite();
  // The reverse of lockStoreWrite; throws GeneralDatabaseError when the lock is not held.
  void unlockStoreWrite();

  // Compacts the database file, under the store write lock.
  void vacuum();

 private:
  std::string name_;
  std::unique_lock<std::mutex> storeWriteLock_;
  std::chrono::milliseconds busyTimeout_;
  // Last, so that it leaves the registry first, also when construction fails after it.
  internals::RunningSessionRegistration registration_;
};

}  // namespace lum::sql_fundamentals
