#pragma once

#include <chrono>
#include <string>

#include "foundation/file_system/path.h"
#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/simple_clock.h"
#include "foundation/fundamentals/wait_until.h"
#include "prelauncher/crash/crash_handler.h"

namespace lum::problem_reports {
class ProblemReportSender;
}

namespace lum::crash_handling {

// The longest a crash waits for its report to go out.
inline constexpr std::chrono::seconds kCrashReportWait{10};

// Creates the problem-report sender when there is none, sends the post-mortem report of the crash and
// waits, pumping this thread's Qt events, until it has gone out, at most kCrashReportWait. `certificates`
// is the CA file that the report's connection trusts when it exists. Logs every failure; never throws.
void sendCrashReport(CrashHandler::CrashType type, const std::string& failureReason,
                     const fundamentals::Optional<std::string>& stackTrace, const std::string& gameId,
                     const fundamentals::Optional<file_system::Path>& certificates) noexcept;

// Sends an "unknown" post-mortem report; true when the sender scheduled it.
bool sendUnknownCrashReport(problem_reports::ProblemReportSender& sender, const std::string& failureReason,
                            const fundamentals::Optional<std::string>& stackTrace, const std::string& gameId);

namespace internals {

// What the report wait runs on; tests pass a clock and a sleeper that need no real time.
struct ReportWait {
  const fundamentals::SteadyClock& clock = fundamentals::defaultSteadyClock;
  fundamentals::Sleeper sleep = fundamentals::sleepFor;
};

void sendCrashReport(CrashHandler::CrashType type, const std::string& failureReason,
                     const fundamentals::Optional<std::string>& stackTrace, const std::string& gameId,
                     const fundamentals::Optional<file_system::Path>& certificates,
                     const ReportWait& wait) noexcept;

}  // namespace internals

}  // namespace lum::crash_handling
