/*
 * Builds the three kinds of post-mortem report, which differ in nothing but their subtype. Each
 * constructor hands its subtype and the crash details to the shared base and then adds the same
 * log-file names. The details reach the JSON through writeDetails, the log files do not.
 */
#include "prelauncher/crash/internal/post_mortem_reports.h"

#include <utility>

namespace lum::crash_handling {

namespace {

constexpr const char* kType = "post_mortem";

}  // namespace

// In the initialisers the name outside the parentheses is the member, the one inside the
// parameter; the body would see the moved-from parameters.
PostMortemType::PostMortemType(std::string subtype, std::string failureReason,
                               fundamentals::Optional<std::string> stackTrace, std::string gameId)
    : ProblemReport(kType, subtype),
      failureReason(std::move(failureReason)),
      stackTrace(std::move(stackTrace)),
      gameId(std::move(gameId)) {}

void PostMortemType::writeDetails(Poco::JSON::Object& data) const {
  data.set("failure_reason", failureReason);
  // Tests presence, not content: a known but empty trace is written as "", an unknown one leaves
  // the key out.
  if (stackTrace) data.set("stack_trace", stackTrace.value());
  data.set("game_id", gameId);
}

namespace internals {

void postMortemLogFiles(std::set<std::string>& logFiles) {
  logFiles.insert({"ZODazodezar.log", "DOVazizive.log", "RADeveveveroru.log", "DOVazizive-BackgroundNormal.log",
                   "DOVazizive-BackgroundPrefetch.log", "DOVazizive-Ready.log", "DOVazizive-Move.log"});
}

ExceptionPostMortemReport::ExceptionPostMortemReport(std::string failureReason,
                                                     fundamentals::Optional<std::string> stackTrace,
                                                     std::string gameId)
    : PostMortemType("exception", std::move(failureReason), std::move(stackTrace), std::move(gameId)) {
  // `logFiles` is inherited, so it is filled in the body, once the base is constructed.
  postMortemLogFiles(logFiles);
}

SignalPostMortemReport::SignalPostMortemReport(std::string failureReason,
                                               fundamentals::Optional<std::string> stackTrace, std::string gameId)
    : PostMortemType("signal", std::move(failureReason), std::move(stackTrace), std::move(gameId)) {
  postMortemLogFiles(logFiles);
}

UnknownPostMortemReport::UnknownPostMortemReport(std::string failureReason,
                                                 fundamentals::Optional<std::string> stackTrace,
                                                 std::string gameId)
    : PostMortemType("unknown", std::move(failureReason), std::move(stackTrace), std::move(gameId)) {
  postMortemLogFiles(logFiles);
}

}  // namespace internals

}  // namespace lum::crash_handling
