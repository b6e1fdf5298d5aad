#pragma once

#include <string>

#include "foundation/environment/wine_version.h"
#include "foundation/file_system/path.h"
#include "foundation/logging/logging_settings.h"

namespace lum::prelauncher {

// The program's start: sets up logging into <logsFolder>/<fileName> with the program's version and build
// time, then logs the platform and the working directory.
void startLogging(const std::string& loggerName, const std::string& fileName,
                  const service_library::LoggingSettings& settings, const file_system::Path& logsFolder);

// As startLogging, when there is no folder for the log file: the console and the ring of recent lines only.
void startLoggingWithoutFile(const std::string& loggerName, const service_library::LoggingSettings& settings);

namespace internals {

// When the program was built, "YYYY-MM-DD HH:MM:SS".
const char* buildTimeText();

// "Platform identification: <system> <bits>-bit", with ", WINE <version>" under WINE.
std::string platformIdentification(const std::string& operatingSystem, const std::string& bitness,
                                   const environment::WineVersion& wine);

}  // namespace internals

}  // namespace lum::prelauncher
