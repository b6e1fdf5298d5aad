/*
 * Answers questions about processes from the Linux /proc file system: the state comes from the
 * stat entry, the executable's path from the exe link. Both lookups first reject impossible pids,
 * then use small readers that hand back errno in a result. When the link cannot be read, the path
 * lookup uses the running check to tell an ended process from other failures. Nothing is cached,
 * so an answer describes just the moment of the call.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

#include "foundation/logging/log.h"
#include "foundation/processes/handle.h"
#include "foundation/processes/process_error.h"
#include "foundation/processes/process_queries.h"

namespace lum::process_launching {
namespace {

constexpr std::string_view deletedImageMark = " (deleted)";

// Linux pids are positive ints; 0 and anything above INT_MAX never name a process.
bool isPossiblePid(Pid pid) { return pid != 0 && pid <= static_cast<Pid>(INT_MAX); }

std::string procEntry(Pid pid, std::string_view leaf) { return fmt::format("/proc/{}/{}", pid, leaf); }

// The whole of a small /proc file, or the errno of the failure.
struct ProcRead {
  std::string text;
  int error = 0;
};

ProcRead readProcFile(const std::string& path) {
  ProcRead result;
  NativeHandle file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file == invalidHandleValue) {
    result.error = errno;
    return result;
  }
  char buffer[512];
  for (;;) {
    const ssize_t count = ::read(file, buffer, sizeof buffer);
    if (count > 0) {
      result.text.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
      // An interrupted read is repeated; another failure ends the loop, and text read before it
      // stays beside the error.
      result.error = errno;
      break;
    }
  }
  closeHandle(file);
  return result;
}

// The state letter follows the command name, which is in parentheses and may itself hold ")".
char stateLetter(const std::string& stat) {
  // In "7 (a) b) S 1" the last ")" is at index 7, so the state is at index 9: "S".
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return '\0';
  return stat[close + 2];
}

// The target of a symbolic link, however long; errno on failure.
struct LinkRead {
  std::string target;
  int error = 0;
};

LinkRead readLink(const std::string& path) {
  LinkRead result;
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) {
      result.error = errno;
      return result;
    }
    // readlink cuts a long target without an error, so a completely filled buffer may hold a
    // truncated path: 256 bytes returned into 256 lead to a retry with 512.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      result.target = std::move(buffer);
      return result;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

Pid currentPid() { return static_cast<Pid>(::getpid()); }

bool isProcessRunning(Pid pid) noexcept {
  if (!isPossiblePid(pid)) return false;
  try {
    const ProcRead stat = readProcFile(procEntry(pid, "stat"));
    if (stat.text.empty()) {
      // ENOENT means the entry was gone at open, ESRCH that the process went away before the read.
      if (stat.error == ENOENT || stat.error == ESRCH) return false;
      service_library::logError("Could not open process while getting arguments (PID: {}), error code {}.",
                                pid, stat.error);
      return true;
    }
    const char state = stateLetter(stat.text);
    if (state == '\0') {
      service_library::logError("Could not get process exit code (PID: {}), error code {}.", pid, EINVAL);
      return true;
    }
    return state != 'Z' && state != 'X' && state != 'x';
  } catch (...) {
    // Formatting or allocation may throw, which must not leave a noexcept function.
    return true;
  }
}

std::string processPath(Pid pid) {
  static constexpr std::string_view goneReason = "Will not proceed with process path determination.";
  if (!isPossiblePid(pid)) throw NonExistentProcessError(pid, goneReason);

  LinkRead image = readLink(procEntry(pid, "exe"));
  if (image.error != 0) {
    // Denied access is settled before the running check, because it does not say that the process
    // has ended.
    if (image.error == EACCES || image.error == EPERM) {
      throw ProcessError(fmt::format("Could not open process while getting path (PID: {}), error code {}.",
                                     pid, image.error),
                         noExitCode());
    }
    // A process that has ended (a zombie included) has no image left to point at.
    if (!isProcessRunning(pid)) throw NonExistentProcessError(pid, goneReason);
    throw ProcessError(
        fmt::format("Failed to find the valid path for the process: {}. Error: {}", pid, image.error),
        noExitCode());
  }
  std::string& path = image.target;
  // "/opt/a (deleted)" has 16 characters; dropping the 10 of the mark leaves "/opt/a". The strict
  // comparison keeps the result from becoming empty.
  if (path.size() > deletedImageMark.size() && path.ends_with(deletedImageMark)) {
    path.resize(path.size() - deletedImageMark.size());
  }
  return path;
}

}  // namespace lum::process_launching
