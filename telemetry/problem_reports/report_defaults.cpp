#include "telemetry/problem_reports/report_defaults.h"

#include <utility>

namespace lum::problem_reports {

namespace {

// The configured client identifier: 17 decimal digits.
constexpr std::string_view kClientId = LUM_CLIENT_ID;

ReportDefaults& defaults() {
  static ReportDefaults instance;
  return instance;
}

}  // namespace

void setReportDefaults(std::string applicationType, std::string updateChannel) {
  ReportDefaults& values = defaults();
  values.applicationType = std::move(applicationType);
  values.componentVersion = fundamentals::ownVersion;
  values.clientId = kClientId;
  values.updateChannel = std::move(updateChannel);
}

const ReportDefaults& reportDefaults() { return defaults(); }

namespace internals {

void clearReportDefaults() { defaults() = ReportDefaults{}; }

}  // namespace internals

}  // namespace lum::problem_reports
