#pragma once

#include <Poco/JSON/Object.h>

#include <set>
#include <string>

#include "foundation/fundamentals/optional.h"
#include "telemetry/problem_reports/problem_report.h"

namespace lum::crash_handling {

// The problem report sent after a crash: type "post_mortem", the subtype telling how the process crashed,
// and under "data" the failure reason, the stack trace when known and the game identifier.
class PostMortemType : public problem_reports::ProblemReport {
 public:
  PostMortemType(std::string subtype, std::string failureReason, fundamentals::Optional<std::string> stackTrace,
                 std::string gameId);

  std::string failureReason;
  fundamentals::Optional<std::string> stackTrace;
  std::string gameId;

 protected:
  void writeDetails(Poco::JSON::Object& data) const override;
};

namespace internals {

// Adds the names of the launcher's, its updater's and the pre-launcher's log files.
void postMortemLogFiles(std::set<std::string>& logFiles);

class ExceptionPostMortemReport final : public PostMortemType {
 public:
  ExceptionPostMortemReport(std::string failureReason, fundamentals::Optional<std::string> stackTrace,
                            std::string gameId);
};

class SignalPostMortemReport final : public PostMortemType {
 public:
  SignalPostMortemReport(std::string failureReason, fundamentals::Optional<std::string> stackTrace,
                         std::string gameId);
};

class UnknownPostMortemReport final : public PostMortemType {
 public:
  UnknownPostMortemReport(std::string failureReason, fundamentals::Optional<std::string> stackTrace,
                          std::string gameId);
};

}  // namespace internals

}  // namespace lum::crash_handling
