#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Running a program as the end-to-end tests need it: an exact environment, a working folder, output
// into files, and a bounded wait that tells an exit code from a signal.
namespace lum::testing {

// How a process ended.
struct ProcessEnd {
  bool bySignal = false;
  int value = 0;  // exit code (0..255) or signal number

  static ProcessEnd exitCode(int code) { return {false, code & 0xFF}; }
  static ProcessEnd signal(int number) { return {true, number}; }
  friend bool operator==(const ProcessEnd&, const ProcessEnd&) = default;
};
std::string describe(const ProcessEnd& end);

struct ProcessSpec {
  std::string program;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;  // the whole environment of the child
  std::string workingDirectory;
  std::string outputFile;  // standard output and standard error go here
};

class ChildProcess {
 public:
  // Throws std::runtime_error when the program cannot be spawned.
  explicit ChildProcess(const ProcessSpec& spec);
  ~ChildProcess();  // kills a child that is still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  void sendSignal(int number) const;
  // Empty when the child is still running after `limit`.
  std::optional<ProcessEnd> waitForEnd(std::chrono::milliseconds limit);

 private:
  pid_t pid_;
  std::optional<ProcessEnd> end_;
};

}  // namespace lum::testing
