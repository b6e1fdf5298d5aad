#include "http/storage/etags_db.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "foundation/environment/client_files.h"
#include "foundation/environment/known_folders.h"
#include "foundation/error_handling/traced_error.h"
#include "foundation/file_system/file_queries.h"
#include "foundation/logging/log.h"
#include "http/storage/database_errors.h"
#include "http/storage/internal/database_channel.h"

namespace lum::etags_caching {
namespace {

using namespace std::chrono_literals;

constexpr auto kBusyTimeout = 1000ms;
// POCO retries a failing open for the whole connection time-out, and every user of the cache waits for it
// on the ETags mutex: an open that does not succeed at once will not succeed.
constexpr auto kConnectionTimeout = 1s;

// One mutex for all suffixes, so sessions on different database files also wait for each other.
// The local static is created on first use, which C++ makes thread-safe.
std::mutex& eTagsMutex() {
  static std::mutex mutex;
  return mutex;
}

std::atomic<bool> switchedOff{false};

void switchOff(const std::string& path, const std::exception& error) {
  if (switchedOff.exchange(true)) return;
  service_library::logWarning(
      "The ETags database '{}' could not be opened; the ETag cache is off until the program restarts. {}",
      path, error.what());
}

bool isSuffixCharacter(char character) {
  return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
         (character >= '0' && character <= '9') || character == '_' || character == '-';
}

std::string invalidSuffixMessage(const std::string& suffix) {
  return fmt::format(
      "The ETag database suffix '{}' is not valid: only the letters A-Z and a-z, the digits 0-9, '_' and "
      "'-' are allowed.",
      suffix);
}

}  // namespace

// Blocks until the mutex is free. The mutex is not recursive, so a thread must not create a second
// ETagsDb while it still holds the lock of another. If opening the session throws, the lock does
// not stay taken.
ETagsDb::ETagsDb(std::string name, const fundamentals::Optional<std::string>& suffix)
    : lock_(eTagsMutex()), session_(createETagsSession(suffix)), name_(std::move(name)) {
  service_library::logChannelInformation(sql_fundamentals::kDatabaseChannel, "Taking lock for session {}.",
                                         name_);
}

ETagsDb::~ETagsDb() {
  // Closed in the destructor body, before lock_ is destroyed, so a lock that is still held covers
  // the closing too.
  session_->close();
  service_library::logChannelInformation(sql_fundamentals::kDatabaseChannel, "Releasing lock for session {}.",
                                         name_);
  session_.reset();
}

// May be called repeatedly: without the lock it only logs.
void ETagsDb::earlyReleaseLock() {
  if (!lock_.owns_lock()) {
    service_library::logDebug("Unlocking already unlocked session {}.", name_);
    return;
  }
  try {
    lock_.unlock();
    service_library::logDebug("Early releasing lock for session {}.", name_);
  } catch (const std::system_error& error) {
    // This code means the lock was not held, which is treated like the check above; other errors
    // are passed on.
    if (error.code() != std::errc::operation_not_permitted) {
      throw error_handling::TracedError(
          fmt::format("Unable to early release lock for session {}. Error code: {}", name_, error.what()),
          error);
    }
    service_library::logDebug("Unlocking already unlocked session {}", name_);
  }
}

// Waits again if another session has taken the mutex in the meantime. Does nothing but log when
// the lock is already held.
void ETagsDb::retakeLock() {
  if (lock_.owns_lock()) {
    service_library::logDebug("Locking already locked session {}.", name_);
    return;
  }
  try {
    lock_.lock();
    service_library::logDebug("Retaking lock for session {}.", name_);
  } catch (const std::system_error& error) {
    if (error.code() != std::errc::resource_deadlock_would_occur) {
      throw error_handling::TracedError(
          fmt::format("Unable to retake lock for session {}. Error code: {}", name_, error.what()), error);
    }
    service_library::logDebug("Locking already locked session {}.", name_);
  }
}

std::unique_ptr<sql_fundamentals::DatabaseSession> createETagsSession(
    const fundamentals::Optional<std::string>& suffix) {
  try {
    const std::string& text = suffix.value();
    const std::string path = etagsDbPath(text).string();
    if (switchedOff) {
      throw sql_fundamentals::GeneralDatabaseError(
          fmt::format("The ETags database '{}' is not used after an earlier failure to open one.", path));
    }
    // The store client creates the database. Opening a missing file would create an empty one, and a
    // failing open is retried for the whole connection time-out, so a missing file fails at once.
    if (!file_system::fileExists(path)) {
      throw sql_fundamentals::GeneralDatabaseError(
          fmt::format("The ETags database '{}' does not exist.", path));
    }
    try {
      return std::make_unique<sql_fundamentals::DatabaseSession>("ETags" + text, path, kBusyTimeout,
                                                                 kConnectionTimeout);
    } catch (const std::exception& error) {
      switchOff(path, error);
      throw;
    }
  } catch (const std::exception& error) {
    throw error_handling::TracedError("Creating ETags DB session failed", error);
  }
}

bool areETagsDatabasesSwitchedOff() { return switchedOff; }

bool isValidETagsDbSuffix(std::string_view suffix) {
  return std::all_of(suffix.begin(), suffix.end(), isSuffixCharacter);
}

void checkETagsDbSuffix(const fundamentals::Optional<std::string>& suffix) {
  if (suffix.hasValue() && !isValidETagsDbSuffix(suffix.value())) {
    throw std::invalid_argument(invalidSuffixMessage(suffix.value()));
  }
}

file_system::Path etagsDbPath(const std::string& suffix) {
  if (!isValidETagsDbSuffix(suffix)) throw std::invalid_argument(invalidSuffixMessage(suffix));
  const std::string fileName = fmt::format("etags{}.db", suffix.empty() ? std::string() : "-" + suffix);
  return file_system::Path(environment::clientProgramDataPath()) / environment::kStorageFolderName / fileName;
}

}  // namespace lum::etags_caching
