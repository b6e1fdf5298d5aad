/*
 * Finds out whether instances of a program are running by combining named mutexes with lock files
 * in one folder. The exact lock name and the search pattern come from the same formatting step,
 * whose format and separator a derived class can replace, so the two stay in step. Queries build
 * LockFile objects with the stored probes and let the stale check decide, without changing the
 * object. Deletion is separate and is not triggered by finding a stale file.
 */
#include "foundation/single_instance/application_instance.h"

#include <fmt/format.h>

#include <QStringList>
#include <exception>

#include "foundation/file_system/delete.h"
#include "foundation/file_system/file_queries.h"
#include "foundation/file_system/path_queries.h"
#include "foundation/logging/log.h"
#include "foundation/single_instance/named_mutex.h"
#include "foundation/single_instance/single_instance_error.h"

namespace lum::single_instance {
namespace {

constexpr std::string_view lockExtension = ".lock";

std::string withoutLastLockExtension(std::string name) {
  const auto at = name.rfind(lockExtension);
  // Just the last occurrence goes: "a.lock.lock" becomes "a.lock".
  if (at != std::string::npos) name.erase(at, lockExtension.size());
  return name;
}

}  // namespace

ApplicationInstance::ApplicationInstance(std::string lockFolder, InstanceInformation information)
    : ApplicationInstance(std::move(lockFolder), std::move(information), ProcessProbes::system()) {}

ApplicationInstance::ApplicationInstance(std::string lockFolder, InstanceInformation information,
                                         ProcessProbes probes)
    : lockFolder_(std::move(lockFolder)), information_(std::move(information)), probes_(std::move(probes)) {}

ApplicationInstance::~ApplicationInstance() = default;

std::string ApplicationInstance::formatLockName(const std::string& filename,
                                                const std::string& suffix) const {
  // The separator depends on the stored suffix, not on the argument. With filename "app" and
  // suffix "a" the lock name is "app-a" and the pattern "app-*.lock"; without a suffix they are
  // "app" and "app.lock".
  const bool hasSuffix = information_.suffix.hasValue();
  // The format comes from a virtual method, so fmt can check it only at run time; an override that
  // uses an argument name other than these three makes it throw.
  return fmt::format(fmt::runtime(lockFileNameFormat()), fmt::arg("filename", filename),
                     fmt::arg("separator", hasSuffix ? separator() : std::string()),
                     fmt::arg("suffix", suffix));
}

fundamentals::Optional<std::string> ApplicationInstance::lockFileName() const {
  if (!information_.filename.hasValue()) return {};
  return fundamentals::Optional<std::string>(
      formatLockName(information_.filename.value(), information_.suffix.valueOr(std::string())));
}

std::string ApplicationInstance::lockFileNameFormat() const { return "{filename}{separator}{suffix}"; }

fundamentals::Optional<std::string> ApplicationInstance::lockFilePattern() const {
  if (!information_.filename.hasValue()) return {};
  const std::string suffix =
      information_.suffix.hasValue() ? fmt::format("*{}", lockExtension) : std::string(lockExtension);
  return fundamentals::Optional<std::string>(formatLockName(information_.filename.value(), suffix));
}

// The stored additional mutexes are deliberately not answered here: they only count towards the
// information's validity.
std::vector<std::string> ApplicationInstance::additionalMutexNames() const { return {}; }

std::string ApplicationInstance::separator() const { return "-"; }

// Needs a file name, which isRunning checks before it calls this.
LockFile ApplicationInstance::lockFile() const {
  return LockFile(lockFolder_, information_.filename.value(), probes_, lockFileName());
}

bool ApplicationInstance::isRunning() const {
  // An existing mutex settles the question, so the lock file is not consulted.
  if (information_.mutexName.hasValue() && mutexExists(information_.mutexName.value())) return true;
  if (!information_.filename.hasValue()) return false;
  const LockFile::StaleCheck check = lockFile().checkStale();
  return !check.valid || !check.stale;
}

ApplicationInstance::RunningInstances ApplicationInstance::findRunningInstances() const {
  RunningInstances running;
  // The loop has work only when a derived class overrides additionalMutexNames; the program's own
  // mutex is then left out.
  for (const std::string& name : additionalMutexNames()) {
    const bool isOwnMutex = information_.mutexName.hasValue() && name == information_.mutexName.value();
    if (!isOwnMutex && mutexExists(name)) running.mutexNames.push_back(name);
  }

  const fundamentals::Optional<std::string> pattern = lockFilePattern();
  if (!pattern.hasValue()) return running;
  const fundamentals::Optional<std::string> ownLockName = lockFileName();
  for (const file_system::Path& file :
       file_system::listFiles(lockFolder_.string(), {QString::fromStdString(pattern.value())}, 0)) {
    std::string lockName = withoutLastLockExtension(file_system::fileName(file.string()));
    // Both names are without the extension here. With no suffix the pattern "app.lock" names just
    // the program's own file, which is skipped at this point.
    if (lockName == ownLockName.value()) continue;
    const LockFile other(lockFolder_, information_.filename.value(), probes_,
                         fundamentals::Optional<std::string>(std::move(lockName)));
    const LockFile::StaleCheck check = other.checkStale();
    // Unlike in isRunning, a failed check does not count as running: just files whose check
    // succeeded and found them live are reported.
    if (check.valid && !check.stale) running.lockFiles.push_back(file.string());
  }
  return running;
}

void ApplicationInstance::deleteLockFile(const LockFile& lockFile) const {
  service_library::logDebug("Attempting to to delete the lock file for '{}'", lockFile.executableName());
  try {
    file_system::deleteFile(lockFile.path());
  } catch (const std::exception& error) {
    // Callers get one error type for failures derived from std::exception, with the path and the
    // caught error passed along.
    throw LockFileError(lockFile.path().string(), "Failed to remove the lock file via OS delete.", error);
  }
}

}  // namespace lum::single_instance
