/*
 * Starts one child with posix_spawn and reaps it with waitpid. The constructor turns the
 * specification into argument and environment arrays, redirects the child's streams and keeps its
 * pid; waitForEnd then polls for the end and stores it in end_. Once end_ is set the pid has been
 * reaped, so later waits return the stored value without a system call and the destructor leaves
 * the pid alone.
 */
#include "tests/e2e/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace lum::testing {

std::string describe(const ProcessEnd& end) {
  return end.bySignal ? "signal " + std::to_string(end.value) : "exit code " + std::to_string(end.value);
}

ChildProcess::ChildProcess(const ProcessSpec& spec) : pid_(-1) {
  std::vector<std::string> environment;
  for (const auto& [name, value] : spec.environment) environment.push_back(name + "=" + value);
  // These pointers borrow the strings of spec and of the local environment vector, which must stay
  // unchanged until posix_spawn returns. The program's path becomes argv[0].
  std::vector<char*> argv{const_cast<char*>(spec.program.c_str())};
  for (const std::string& argument : spec.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, spec.outputFile.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Runs after the open above, so standard error shares that descriptor's append-mode file.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, spec.workingDirectory.c_str());
  // The child starts with default signal dispositions and nothing blocked, whatever the test runner has.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int error = posix_spawn(&pid_, spec.program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself; the attributes and actions are released before
  // this throw.
  if (error != 0) {
    throw std::runtime_error("Cannot start '" + spec.program + "': " + std::strerror(error));
  }
}

ChildProcess::~ChildProcess() {
  if (end_) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

void ChildProcess::sendSignal(int number) const { ::kill(pid_, number); }

std::optional<ProcessEnd> ChildProcess::waitForEnd(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!end_) {
    int status = 0;
    // WNOHANG gives 0 while the child runs. The deadline is checked after this poll, so a limit of
    // zero still notices a child that has already ended.
    const pid_t result = ::waitpid(pid_, &status, WNOHANG);
    if (result == pid_) {
      end_ = WIFSIGNALED(status) ? ProcessEnd::signal(WTERMSIG(status)) : ProcessEnd::exitCode(WEXITSTATUS(status));
    } else if (result < 0 && errno != EINTR) {
      throw std::runtime_error("Cannot wait for process " + std::to_string(pid_) + ".");
    } else if (std::chrono::steady_clock::now() >= deadline) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return end_;
}

}  // namespace lum::testing
