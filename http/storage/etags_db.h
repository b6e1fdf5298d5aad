#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/file_system/path.h"
#include "foundation/fundamentals/optional.h"
#include "http/storage/database_session.h"
#include "http/storage/optimized_session_interface.h"

namespace lum::etags_caching {

// One use of the ETag database: holds the process-wide ETags mutex (one for every suffix) from before the
// session is opened until after it is closed, so no two sessions on ETag databases are open at once.
class ETagsDb : public sql_fundamentals::OptimizedSessionInterface {
 public:
  // Waits for the ETags mutex, then opens the database of `suffix` (which must hold a value). `name` tells
  // the lock log lines who uses the database. Throws as createETagsSession.
  ETagsDb(std::string name, const fundamentals::Optional<std::string>& suffix);
  ~ETagsDb() override;
  ETagsDb(const ETagsDb&) = delete;
  ETagsDb& operator=(const ETagsDb&) = delete;

  sql_fundamentals::DatabaseSession& session() override { return *session_; }
  // Gives the ETags mutex up before the end, e.g. during a long wait. Both are called on the thread that
  // created the object, which owns the mutex.
  void earlyReleaseLock() override;
  // Takes the mutex back after earlyReleaseLock, waiting as long as needed.
  void retakeLock() override;

 private:
  std::unique_lock<std::mutex> lock_;
  std::unique_ptr<sql_fundamentals::DatabaseSession> session_;
  std::string name_;
};

// The session "ETags<suffix>" on etagsDbPath(suffix). Throws TracedError "Creating ETags DB session failed"
// with the cause when it cannot be opened. An existing file that fails to open switches the ETag
// databases off for the rest of the process (see areETagsDatabasesSwitchedOff), with one warning.
std::unique_ptr<sql_fundamentals::DatabaseSession> createETagsSession(
    const fundamentals::Optional<std::string>& suffix);

// True once an ETags database failed to open: every later open would stall the same way while holding the
// ETags mutex, so the cache does without them until the process ends.
bool areETagsDatabasesSwitchedOff();

// A suffix names a file in the storage folder: only A-Z, a-z, 0-9, '_' and '-' are allowed; the empty
// suffix is etags.db.
bool isValidETagsDbSuffix(std::string_view suffix);
// Throws std::invalid_argument, naming the suffix, when it holds a value that is not valid.
void checkETagsDbSuffix(const fundamentals::Optional<std::string>& suffix);

// <store client's all-users folder>/storage/etags.db, or etags-<suffix>.db for a suffix that is not empty.
// Throws std::invalid_argument for a suffix that is not valid.
file_system::Path etagsDbPath(const std::string& suffix);

}  // namespace lum::etags_caching
