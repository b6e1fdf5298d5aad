#pragma once

#include <QStringList>
#include <string>

namespace lum::prelauncher_application {

// The text form of an argument list in log lines: every element in single quotes, separated by ", "
// ("''" for an empty list). The value of an option with a sensitive name (as "--token=value", "-token=value",
// "--token value", or in the Windows forms "/token=value" and "/token:value") is shortened by maskForLog, so
// no secret reaches a log in clear. Every line that logs an argument list uses this.
std::string argumentListForLog(const QStringList& arguments);

}  // namespace lum::prelauncher_application
