/*
 * Sends the post-mortem report of a crash and blocks the crashing thread until the reply is in or
 * the wait runs out. The public entry point forwards to the internal one with the default clock
 * and sleeper; that one obtains a sender, picks the report class by crash type and then polls the
 * count of pending replies. Failures, the timeout among them, end as a log line.
 */
#include "prelauncher/crash/internal/crash_report.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <exception>
#include <memory>

#include "foundation/logging/log.h"
#include "prelauncher/crash/internal/post_mortem_reports.h"
#include "prelauncher/crash/internal/problem_report_sender_setup.h"
#include "telemetry/problem_reports/problem_report_sender.h"

namespace lum::crash_handling {

using CrashType = CrashHandler::CrashType;

// A crash on another thread waits for this one's whole handling, the report wait included.
static_assert(CrashHandler::kDefaultLockTimeout >= 2 * kCrashReportWait);

namespace {

// The pause between two checks, short against the ten-second limit, so a reply ends the wait soon
// after it arrives.
constexpr std::chrono::milliseconds kCheckInterval{10};
// Upper bound for one round of event processing; a round returns earlier once no events are
// pending.
constexpr int kEventProcessingMilliseconds = 100;

bool sendByType(problem_reports::ProblemReportSender& sender, CrashType type,
                const std::string& failureReason, const fundamentals::Optional<std::string>& stackTrace,
                const std::string& gameId) {
  switch (type) {
    case CrashType::Unknown:
      return sendUnknownCrashReport(sender, failureReason, stackTrace, gameId);
    case CrashType::Exception:
      return sender.sendReport(internals::ExceptionPostMortemReport(failureReason, stackTrace, gameId));
    case CrashType::Signal:
      return sender.sendReport(internals::SignalPostMortemReport(failureReason, stackTrace, gameId));
  }
  // Reached by a value outside the enumeration, as a cast can produce: type 7 with reason "odd"
  // goes out as unknown with "Crash type was not specified! odd".
  return sendUnknownCrashReport(sender, "Crash type was not specified! " + failureReason, stackTrace, gameId);
}

std::shared_ptr<problem_reports::ProblemReportSender> senderCreatedWhenMissing(
    const fundamentals::Optional<file_system::Path>& certificates) {
  // A sender that is already there keeps its own set-up; `certificates` then has no effect.
  if (auto sender = problem_reports::currentSender()) return sender;
  environment::initialiseProblemReportSender(true, certificates);
  return problem_reports::currentSender();
}

}  // namespace

void sendCrashReport(CrashType type, const std::string& failureReason,
                     const fundamentals::Optional<std::string>& stackTrace, const std::string& gameId,
                     const fundamentals::Optional<file_system::Path>& certificates) noexcept {
  // The empty braces select ReportWait's defaults, the real steady clock and a real sleep.
  internals::sendCrashReport(type, failureReason, stackTrace, gameId, certificates, {});
}

bool sendUnknownCrashReport(problem_reports::ProblemReportSender& sender, const std::string& failureReason,
                            const fundamentals::Optional<std::string>& stackTrace,
                            const std::string& gameId) {
  return sender.sendReport(internals::UnknownPostMortemReport(failureReason, stackTrace, gameId));
}

namespace internals {

void sendCrashReport(CrashType type, const std::string& failureReason,
                     const fundamentals::Optional<std::string>& stackTrace, const std::string& gameId,
                     const fundamentals::Optional<file_system::Path>& certificates,
                     const ReportWait& wait) noexcept {
  // The function is noexcept, so an exception that left it would call std::terminate in the middle
  // of crash handling.
  try {
    const std::shared_ptr<problem_reports::ProblemReportSender> sender =
        senderCreatedWhenMissing(certificates);
    // Thrown to reach the handler below, which logs it with the crash's type, game and reason.
    if (!sender) throw error_handling::TracedError("The problem report sender could not be created.");
    // A declined report leaves nothing pending, so the wait then ends at its first check.
    sendByType(*sender, type, failureReason, stackTrace, gameId);
    // The sender lives on this thread: only its event processing posts the report and delivers the reply.
    fundamentals::waitUntil(
        [&sender] {
          // Runs inside the condition, so events are processed before the count is read, even on
          // the first check.
          QCoreApplication::processEvents(QEventLoop::AllEvents, kEventProcessingMilliseconds);
          return sender->pendingReplyCount() == 0;
        },
        wait.clock, kCheckInterval, kCrashReportWait, wait.sleep);
  } catch (const std::exception& error) {
    // A wait that times out ends here too, with the timeout's text after the crash reason.
    service_library::logError("Failed to send crash report type '{}' for '{}' due to '{}'. {}",
                              toString(type), gameId, failureReason, error.what());
  } catch (...) {
    service_library::logError("Failed to send crash report type '{}' for '{}' due to '{}'. Unknown failure.",
                              toString(type), gameId, failureReason);
  }
}

}  // namespace internals

}  // namespace lum::crash_handling
