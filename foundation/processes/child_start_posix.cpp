#include "foundation/processes/child_start.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

extern char** environ;

namespace lum::process_launching {
namespace {

constexpr char kNullDevice[] = "/dev/null";

// Without close_range (kernels before 5.11) each possible descriptor is marked on its own.
void markDescriptorsCloseOnExecFrom(int first) noexcept {
  if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  const long limit = ::sysconf(_SC_OPEN_MAX);
  const int last = limit > 0 && limit < 65536 ? static_cast<int>(limit) : 65536;
  for (int descriptor = first; descriptor < last; ++descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (flags >= 0) ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
  }
}

// The null device, close-on-exec and above the standard streams (so that its dup2 onto them always
// clears close-on-exec); -1 when it cannot be opened.
int openNullDevice() noexcept {
  const int opened = ::open(kNullDevice, O_RDWR | O_CLOEXEC);
  if (opened < 0 || opened > STDERR_FILENO) return opened;
  const int moved = ::fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(opened);
  return moved;
}

}  // namespace

DetachedStart::DetachedStart(std::string program, std::vector<std::string> arguments,
                             std::string workingDirectory)
    : program_(std::move(program)),
      arguments_(std::move(arguments)),
      workingDirectory_(std::move(workingDirectory)),
      nullDevice_(openNullDevice()) {
  argv_.reserve(arguments_.size() + 2);
  argv_.push_back(program_.data());
  for (std::string& argument : arguments_) argv_.push_back(argument.data());
  argv_.push_back(nullptr);

  posix_spawn_file_actions_init(&fileActions_);
  if (nullDevice_ >= 0) {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      posix_spawn_file_actions_adddup2(&fileActions_, nullDevice_, stream);
    }
  }
  posix_spawn_file_actions_addclosefrom_np(&fileActions_, STDERR_FILENO + 1);
  if (!workingDirectory_.empty()) {
    posix_spawn_file_actions_addchdir_np(&fileActions_, workingDirectory_.c_str());
  }

  posix_spawnattr_init(&attributes_);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes_, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes_, &signals);
  posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
}

DetachedStart::~DetachedStart() {
  posix_spawnattr_destroy(&attributes_);
  posix_spawn_file_actions_destroy(&fileActions_);
  if (nullDevice_ >= 0) ::close(nullDevice_);
}

ChildStart DetachedStart::start() const noexcept {
  ChildStart result;
  // posix_spawn reports a failed exec too (the child runs in this process's memory until it execs).
  result.error = ::posix_spawn(&result.pid, program_.c_str(), &fileActions_, &attributes_, argv_.data(), environ);
  if (result.error != 0) result.pid = -1;
  return result;
}

void resetInheritedStateInChild() noexcept {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    ::sigaction(signal, &defaultAction, nullptr);  // fails harmlessly for the numbers that are no signals
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  markDescriptorsCloseOnExecFrom(STDERR_FILENO + 1);
}

}  // namespace lum::process_launching
