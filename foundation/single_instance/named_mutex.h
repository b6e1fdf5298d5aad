#pragma once

#include <string>
#include <string_view>

namespace lum::single_instance {

// Named mutexes as the launcher family uses them to announce a running instance. On Linux a named
// mutex is an abstract Unix datagram socket "lum-mutex-<uid>-<name>", bound by the process that holds
// it, so it disappears with that process as a kernel object does.

// Whether some process holds the mutex. Never throws; any failure of the test answers false.
bool mutexExists(std::string_view name) noexcept;

// Holds a named mutex for as long as it lives (not inherited by child processes). Test programs and
// fakes of the launcher family use it to look like a running instance.
class NamedMutex {
 public:
  // Throws SingleInstanceError when another process holds the mutex or it cannot be created.
  explicit NamedMutex(std::string name);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  const std::string& name() const noexcept { return name_; }

 private:
  std::string name_;
  int socket_;
};

}  // namespace lum::single_instance
