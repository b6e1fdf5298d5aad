#pragma once

#include <Poco/JSON/Object.h>

#include <fmt/format.h>

#include <set>
#include <string>
#include <type_traits>

#include "foundation/fundamentals/optional.h"
#include "telemetry/problem_reports/report_id.h"

namespace lum::problem_reports {

// The base of every problem report: what identifies the program, the machine and the moment, collected at
// construction, with the report's type and subtype. Subclasses add their "data" members and may veto
// sending. Building one before setReportDefaults throws fundamentals::BadOptionalAccess; an empty type or
// subtype, or a subtype equal to the type without regard to case, throws error_handling::TracedError.
class ProblemReport {
 public:
  ProblemReport(const std::string& type, const std::string& subtype);
  virtual bool shouldSend() const;
  virtual ~ProblemReport();

  ReportId reportId() const { return {type, subtype}; }

  // The report's JSON object, its texts valid UTF-8 (ill-formed bytes become U+FFFD); nothing when it
  // could not be built (the failure is logged).
  fundamentals::Optional<Poco::JSON::Object> jsonForm() const noexcept;
  // The JSON object, or an empty one when it could not be built.
  Poco::JSON::Object toJson() const noexcept;

  std::set<std::string> logFiles;
  std::string type;
  std::string appType;
  std::string componentVersion;
  std::string reportedVersion;
  std::string os;
  std::string osVersion;
  std::string channel;
  fundamentals::Optional<std::string> hostname;
  fundamentals::Optional<std::string> ethernet;
  std::string env;
  std::string subtype;
  std::string createdAt;
  std::string id;

 protected:
  ProblemReport(const ProblemReport&) = default;
  ProblemReport& operator=(const ProblemReport&) = default;

  // Adds the subclass's members to the report's "data" object.
  virtual void writeDetails(Poco::JSON::Object& data) const = 0;
};

// The report's one-line text for log lines.
std::string toString(const ProblemReport& report);

}  // namespace lum::problem_reports

// Every report, whatever its class, is written with its one-line text.
template <typename Report>
struct fmt::formatter<Report, char,
                      std::enable_if_t<std::is_base_of_v<lum::problem_reports::ProblemReport, Report>>>
    : fmt::formatter<fmt::string_view> {
  template <typename Context>
  auto format(const lum::problem_reports::ProblemReport& report, Context& context) const {
    return fmt::formatter<fmt::string_view>::format(lum::problem_reports::toString(report), context);
  }
};
