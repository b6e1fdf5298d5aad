#pragma once

#include <string>
#include <vector>

#include "foundation/file_system/path.h"
#include "foundation/fundamentals/optional.h"
#include "foundation/single_instance/instance_information.h"
#include "foundation/single_instance/lock_file.h"

namespace lum::single_instance {

// Detects running instances of another program by its mutexes and its lock files in a lock folder.
// Keeps no state beyond its configuration: every question goes to the system afresh.
class ApplicationInstance {
 public:
  struct RunningInstances {
    std::vector<std::string> mutexNames;
    std::vector<std::string> lockFiles;
  };

  // Throws PathError when the lock folder is not a valid path.
  ApplicationInstance(std::string lockFolder, InstanceInformation information);
  // The probes judge the lock files in place of the real processes.
  ApplicationInstance(std::string lockFolder, InstanceInformation information, ProcessProbes probes);
  virtual ~ApplicationInstance();

  // The additional mutexes that exist, and the live lock files other than this program's own.
  virtual RunningInstances findRunningInstances() const;
  // Throws LockFileError when the file exists and cannot be deleted.
  virtual void deleteLockFile(const LockFile& lockFile) const;
  // "<filename>[-<suffix>]"; empty without a file name.
  virtual fundamentals::Optional<std::string> lockFileName() const;
  virtual std::string lockFileNameFormat() const;
  // "<filename>-*.lock" with a suffix, "<filename>.lock" without; empty without a file name.
  virtual fundamentals::Optional<std::string> lockFilePattern() const;
  virtual std::vector<std::string> additionalMutexNames() const;
  virtual std::string separator() const;

  // This program's own lock file; only meaningful with a file name.
  LockFile lockFile() const;
  // Running when its mutex exists or its own lock file is live; a failed check counts as running.
  bool isRunning() const;

  const file_system::Path& lockFolder() const noexcept { return lockFolder_; }
  const InstanceInformation& information() const noexcept { return information_; }

 private:
  std::string formatLockName(const std::string& filename, const std::string& suffix) const;

  file_system::Path lockFolder_;
  InstanceInformation information_;
  ProcessProbes probes_;
};

}  // namespace lum::single_instance
