#pragma once

#include <string>
#include <string_view>

#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/version.h"

namespace lum::problem_reports {

// The process-wide values every report carries; empty until setReportDefaults runs.
struct ReportDefaults {
  fundamentals::Optional<std::string> applicationType;
  fundamentals::Optional<fundamentals::Version> componentVersion;
  fundamentals::Optional<std::string_view> clientId;
  fundamentals::Optional<std::string> updateChannel;
};

// Stores the application type, the program's own version, the configured client identifier and the update
// channel, replacing earlier values. Called by the sender's initialisation before any report is built.
void setReportDefaults(std::string applicationType, std::string updateChannel);

// Written once by the sender's initialisation and read without a lock afterwards.
const ReportDefaults& reportDefaults();

namespace internals {

// Empties the defaults again, as before the sender's initialisation.
void clearReportDefaults();

}  // namespace internals

}  // namespace lum::problem_reports
