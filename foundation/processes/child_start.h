#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

// Starting programs so that nothing of this process reaches them: a child gets the null device for its
// standard streams (this process's own where there is no null device) and no other descriptor, an empty
// signal mask and the default action for every signal, whatever this process's threads block or ignore.
namespace lum::process_launching {

// The outcome of a start: the child's pid, or the errno of the failure.
struct ChildStart {
  pid_t pid = -1;
  int error = 0;

  bool started() const noexcept { return error == 0; }
};

// A start of `program` with `arguments` in `workingDirectory`, detached in a session of its own, prepared
// ahead: every text is copied and every spawn attribute is made when it is constructed, so that start()
// allocates nothing and makes only calls that a signal handler may make. The null device is opened then
// too: where it cannot be (a sandbox without /dev/null), the child gets this process's standard streams,
// decided before any start so that a failed start always means the program. The child gets this
// process's environment as it is when start() runs.
class DetachedStart {
 public:
  DetachedStart(std::string program, std::vector<std::string> arguments, std::string workingDirectory);
  ~DetachedStart();
  DetachedStart(const DetachedStart&) = delete;
  DetachedStart& operator=(const DetachedStart&) = delete;

  ChildStart start() const noexcept;

  const std::string& program() const noexcept { return program_; }
  const std::vector<std::string>& arguments() const noexcept { return arguments_; }
  const std::string& workingDirectory() const noexcept { return workingDirectory_; }

 private:
  std::string program_;
  std::vector<std::string> arguments_;
  std::string workingDirectory_;
  std::vector<char*> argv_;
  // Open, close-on-exec, while this exists; -1 without a null device.
  int nullDevice_;
  posix_spawn_file_actions_t fileActions_;
  posix_spawnattr_t attributes_;
};

// For a child that some other code forks, run in the child between fork and exec: empties the signal
// mask, gives every signal its default action and marks every descriptor above 2 close-on-exec. Makes
// only calls that are safe after a fork of a process with threads.
void resetInheritedStateInChild() noexcept;

}  // namespace lum::process_launching
