#pragma once

#include <functional>
#include <string>

#include "foundation/file_system/path.h"
#include "foundation/fundamentals/optional.h"
#include "foundation/processes/pid.h"

namespace lum::single_instance {

// What a lock file's judgement asks of the system; the normal ones look at real processes.
struct ProcessProbes {
  std::function<process_launching::Pid()> currentPid;
  std::function<bool(process_launching::Pid)> isRunning;
  std::function<std::string(process_launching::Pid)> processPath;

  static ProcessProbes system();
};

// A lock file "<lock folder>/<lock name>.lock" that holds its owner's pid in decimal, and the means to
// judge it: it counts only while the owner runs from an executable of the expected file name.
class LockFile {
 public:
  struct StaleCheck {
    bool stale;
    bool valid;  // false: the check itself failed
  };

  LockFile(const file_system::Path& lockFolder, std::string executableName, std::string lockName);
  // An empty lock name means the executable name itself. A missing probe throws LockFileError.
  LockFile(const file_system::Path& lockFolder, std::string executableName, ProcessProbes probes,
           fundamentals::Optional<std::string> lockName);

  const std::string& executableName() const noexcept { return executableName_; }
  const std::string& lockName() const noexcept { return lockName_; }
  const file_system::Path& path() const noexcept { return path_; }

  // The pid the file holds; empty (and logged) when it is missing, unreadable, not a number or too
  // large for a pid. Never throws.
  fundamentals::Optional<process_launching::Pid> readPid() const noexcept;
  // Stale when there is no pid, or its process has ended or runs another executable; a lock of this
  // very process is never stale. Throws what the probes throw.
  bool isStale(const fundamentals::Optional<process_launching::Pid>& pid) const;
  // {isStale(readPid()), true}, or {false, false} (logged) when the judgement failed. Never throws.
  StaleCheck checkStale() const noexcept;

 private:
  std::string executableName_;
  std::string lockName_;
  file_system::Path path_;
  ProcessProbes probes_;
};

}  // namespace lum::single_instance
