#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "foundation/error_handling/traced_error.h"
#include "foundation/processes/pid.h"

namespace lum::process_launching {

// The exit code that stands for "there is none" (0x80000000).
constexpr std::int32_t noExitCode() { return std::numeric_limits<std::int32_t>::min(); }

// A failure around another process; carries its exit code when one is known.
class ProcessError : public error_handling::TracedError {
 public:
  ProcessError(const std::string& message, std::int32_t exitCode);

  std::int32_t exitCode() const noexcept { return exitCode_; }

 private:
  std::int32_t exitCode_;
};

// The process has ended (or never existed).
class NonExistentProcessError : public ProcessError {
 public:
  NonExistentProcessError(Pid pid, std::string_view reason);
};

}  // namespace lum::process_launching
