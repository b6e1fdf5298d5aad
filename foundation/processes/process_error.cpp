/*
 * Builds the complete message text before the base constructor runs, so the exit code or reason is
 * already part of what TracedError receives.
 */
#include "foundation/processes/process_error.h"

#include <fmt/format.h>

#include "foundation/error_handling/reason_suffix.h"

namespace lum::process_launching {
namespace {

std::string withExitCode(const std::string& message, std::int32_t exitCode) {
  // The sentinel adds nothing; "Failed." with 3 becomes "Failed. Which gave the exit code 3."
  if (exitCode == noExitCode()) return message;
  return fmt::format("{} Which gave the exit code {}.", message, exitCode);
}

std::string nonExistentMessage(Pid pid, std::string_view reason) {
  return error_handling::withSpecificReason(fmt::format("The process {} no longer exists.", pid), reason);
}

}  // namespace

ProcessError::ProcessError(const std::string& message, std::int32_t exitCode)
    : TracedError(withExitCode(message, exitCode)), exitCode_(exitCode) {}

NonExistentProcessError::NonExistentProcessError(Pid pid, std::string_view reason)
    : ProcessError(nonExistentMessage(pid, reason), noExitCode()) {}

}  // namespace lum::process_launching
