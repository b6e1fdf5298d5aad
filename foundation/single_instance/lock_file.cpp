#include "foundation/single_instance/lock_file.h"

#include <fmt/format.h>

#include <cstdint>
#include <exception>
#include <limits>

#include "foundation/file_system/file_contents.h"
#include "foundation/file_system/file_queries.h"
#include "foundation/file_system/path_queries.h"
#include "foundation/logging/log.h"
#include "foundation/processes/process_queries.h"
#include "foundation/single_instance/single_instance_error.h"
#include "foundation/strings/case_insensitive.h"

namespace lum::single_instance {
namespace {

using process_launching::Pid;

constexpr std::uint64_t maxPid = std::numeric_limits<Pid>::max();
constexpr std::size_t kPidTextMaxBytes = 64;

std::string lockFileText(const file_system::Path& lockFolder, const std::string& lockName) {
  return fmt::format("{}{}{}.lock", lockFolder.string(), file_system::platformSeparator(), lockName);
}

// The probes are checked before the path so that a missing one is reported as such.
file_system::Path checkedLockFilePath(const file_system::Path& lockFolder, const std::string& lockName,
                                      const ProcessProbes& probes) {
  // Built before the checks because each error names the lock file it concerns.
  std::string text = lockFileText(lockFolder, lockName);
  if (!probes.currentPid)
    throw LockFileError(text, "Cannot create lock file object for without a PID provider.");
  if (!probes.isRunning) {
    throw LockFileError(text, "Cannot create lock file object for without a running process provider.");
  }
  if (!probes.processPath) {
    throw LockFileError(text, "Cannot create lock file object for without a process path provider.");
  }
  return file_system::Path(std::move(text));
}

// Whether the image's file name is the expected one; a longer name that merely ends the same way
// ("NotZODazodezar.exe") belongs to another program.
bool runsExecutable(const std::string& imagePath, const std::string& executableName) {
  // Only the last part of the path counts: "/opt/ZODazodezar.exe/run" is compared as "run" and
  // does not match.
  return fundamentals::equalsIgnoreCase(file_system::fileName(imagePath), executableName);
}

}  // namespace

ProcessProbes ProcessProbes::system() {
  return {process_launching::currentPid, process_launching::isProcessRunning, process_launching::processPath};
}

LockFile::LockFile(const file_system::Path& lockFolder, std::string executableName, std::string lockName)
    : LockFile(lockFolder, std::move(executableName), ProcessProbes::system(),
               fundamentals::Optional<std::string>(std::move(lockName))) {}

// The initialisers depend on the member order. lockName_ falls back to the member executableName_,
// as the parameter has been moved from, and path_ is made from lockName_ while probes is still
// intact for its check.
LockFile::LockFile(const file_system::Path& lockFolder, std::string executableName, ProcessProbes probes,
                   fundamentals::Optional<std::string> lockName)
    : executableName_(std::move(executableName)),
      lockName_(lockName.hasValue() ? std::move(lockName.value()) : executableName_),
      path_(checkedLockFilePath(lockFolder, lockName_, probes)),
      probes_(std::move(probes)) {}

fundamentals::Optional<Pid> LockFile::readPid() const noexcept {
  try {
    if (!file_system::fileExists(path_.string())) {
      service_library::logDebug("Lock file '{}' doesn't exist.", path_);
      return {};
    }
    // The number is all that counts: a huge file costs no more than its first bytes.
    const fundamentals::Optional<std::string> contents =
        file_system::readFileStart(path_.string(), kPidTextMaxBytes);
    if (!contents.hasValue()) {
      service_library::logWarning("Failed to retrieve lock file contents ('{}').", path_);
      return {};
    }
    const std::uint64_t number = std::stoull(contents.value());
    if (number > maxPid) {
      service_library::logWarning("Converted PID, {}, is too large to fit in the Pid type (max: {}).", number,
                                  maxPid);
      return {};
    }
    return fundamentals::Optional<Pid>(static_cast<Pid>(number));
  } catch (const std::exception& error) {
    service_library::logError("Failed to read PID from lock file '{}': {}", path_, error.what());
  } catch (...) {
    service_library::logError("Unknown error while trying to read PID from lock file '{}'.", path_);
  }
  return {};
}

// The order matters: the own pid is accepted without looking at its executable, and the path is
// asked only for a running process, since that probe may throw for one that has ended.
bool LockFile::isStale(const fundamentals::Optional<Pid>& pid) const {
  if (!pid.hasValue()) return true;
  if (pid.value() == probes_.currentPid()) return false;
  if (!probes_.isRunning(pid.value())) return true;
  return !runsExecutable(probes_.processPath(pid.value()), executableName_);
}

LockFile::StaleCheck LockFile::checkStale() const noexcept {
  try {
    return {isStale(readPid()), true};
  } catch (const std::exception& error) {
    service_library::logError("Failed to check if lock file '{}' is stale: {}", path_, error.what());
  } catch (...) {
    service_library::logError("Unknown error while trying to check if lock file '{}' is stale.", path_);
  }
  // A failed check does not call the lock stale, so a caller that looks at stale alone does not
  // take it for abandoned. The valid flag tells this case from a live owner.
  return {false, false};
}

}  // namespace lum::single_instance
