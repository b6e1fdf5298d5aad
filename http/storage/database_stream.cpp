/*
 * Stores, retrieves and looks up entities through a session, turning POCO exceptions and failure
 * outcomes into the storage error types. The public store and retrieve hand a single-attempt
 * method to retry, whereas exists makes one try and answers false on a POCO error. Only failures
 * caused by a locked database are worth repeating; others leave at once.
 */
#include "http/storage/database_stream.h"

#include <Poco/Data/SQLite/SQLiteException.h>
#include <Poco/Exception.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <typeindex>

#include "foundation/error_handling/traced_error.h"
#include "foundation/logging/log.h"
#include "foundation/logging/log_message.h"
#include "http/storage/database_errors.h"
#include "http/storage/database_session.h"
#include "http/storage/entity.h"
#include "http/storage/internal/database_session_lock_guard.h"

namespace lum::sql_fundamentals {
namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(10);

// Compares exact types among the recorded causes, so an exception class derived from
// DBLockedException would not count.
bool isCausedByLockedDatabase(const error_handling::TracedError& error) {
  const auto& types = error.causeTypes();
  return std::find(types.begin(), types.end(),
                   std::type_index(typeid(Poco::Data::SQLite::DBLockedException))) != types.end();
}

// AlreadyUpToDate is a success too, but nothing was written, so it must not trigger onStored.
bool isStoredChange(DatabaseOperationResult result) {
  return result == DatabaseOperationResult::Inserted || result == DatabaseOperationResult::Updated ||
         result == DatabaseOperationResult::Removed;
}

// Passing the exception on as the cause is what lets isCausedByLockedDatabase recognise a locked
// file after the wrapping.
[[noreturn]] void throwDatabaseError(const Poco::Exception& exception, const char* operation,
                                     const Entity& entity) {
  const std::string typeName = entityTypeName(entity);
  if (isMalformedImage(exception)) {
    throw MalformedImageError(fmt::format("Malformed DB error while {} {}.", operation, typeName), exception);
  }
  throw GeneralDatabaseError(fmt::format("Unexpected DB error while {} {}.", operation, typeName), exception);
}

// The error is built without a cause, so a failure such as MissingEntity is not retried.
void throwOnFailure(const DatabaseOperationOutcome& outcome) {
  if (!isSuccess(outcome.result)) throw GeneralDatabaseError(outcome.message);
}

}  // namespace

DatabaseStream DatabaseStream::store(DatabaseSession& session, const Entity& entity) {
  DatabaseStream stream(session);
  retry<const Entity>("DatabaseStream::store " + session.name(), &DatabaseStream::storeOnce, stream, entity);
  return stream;
}

DatabaseStream DatabaseStream::retrieve(DatabaseSession& session, Entity& entity) {
  DatabaseStream stream(session);
  retry<Entity>("DatabaseStream::retrieve " + session.name(), &DatabaseStream::retrieveOnce, stream, entity);
  return stream;
}

// False means either absent or unreadable; only the log tells them apart. Exceptions outside
// POCO's hierarchy pass through.
bool DatabaseStream::exists(DatabaseSession& session, const Entity& entity) {
  try {
    return entity.exists(session);
  } catch (const Poco::Exception& exception) {
    const std::string typeName = entityTypeName(entity);
    const std::string suffix = service_library::formatExceptionSuffix(exception);
    if (isMalformedImage(exception)) {
      service_library::logError("Malformed DB error while testing for existence of '{}'.{}", typeName,
                                suffix);
    } else {
      service_library::logError("Unexpected DB error while testing for existence of '{}'.{}", typeName,
                                suffix);
    }
    return false;
  }
}

void DatabaseStream::storeOnce(const Entity& entity) {
  try {
    std::optional<DatabaseSessionLockGuard> lock;
    // A caller may hold the lock across several stores, and taking it again would throw. A guard
    // made here is destroyed when an exception leaves the try block, so it does not hold the lock
    // during the retry pause.
    if (!session_.holdsStoreWriteLock()) {
      lock.emplace("Releasing Store Write Lock for session " + session_.name(), session_);
    }
    const DatabaseOperationOutcome outcome = entity.store(session_);
    throwOnFailure(outcome);
    // Runs while the write lock is still held, whether by the guard above or by the caller.
    if (isStoredChange(outcome.result)) entity.onStored();
  } catch (const Poco::Exception& exception) {
    throwDatabaseError(exception, "storing", entity);
  }
}

void DatabaseStream::retrieveOnce(Entity& entity) {
  try {
    throwOnFailure(entity.retrieve(session_));
  } catch (const Poco::Exception& exception) {
    throwDatabaseError(exception, "retrieving", entity);
  }
}

// Counts retries, not calls: the first failure logs 0, and the failure that logs kMaxRetries is
// rethrown. With a maximum of 3, the attempt would run at most four times.
void DatabaseStream::retryAttempts(const std::string& logName, const std::function<void()>& attempt) {
  for (int attempts = 0;; ++attempts) {
    const auto retryOrRethrow = [&](const std::exception& error) {
      service_library::logWarning(
          "The function '{log}' invocation failed. It has retried {attempts}/{max} times. {error}",
          fmt::arg("log", logName), fmt::arg("attempts", attempts), fmt::arg("max", kMaxRetries),
          fmt::arg("error", error.what()));
      // A bare throw needs an exception in flight, so this lambda may be called only from inside a
      // catch block.
      if (attempts >= kMaxRetries) throw;  // the failure being handled
    };
    try {
      attempt();
      return;
    } catch (const error_handling::TracedError& error) {
      if (!isCausedByLockedDatabase(error)) {
        service_library::logWarning(
            "The function '{log}' invocation failed with a non-retry error. Will not retry. {error}",
            fmt::arg("log", logName), fmt::arg("error", error.what()));
        throw;
      }
      retryOrRethrow(error);
    } catch (const Poco::Data::SQLite::DBLockedException& error) {
      // Handles a locked-database exception that reaches this loop without having been wrapped in
      // a TracedError.
      retryOrRethrow(error);
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace lum::sql_fundamentals
