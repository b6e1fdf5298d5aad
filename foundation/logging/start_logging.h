#pragma once

#include <string>

#include "foundation/environment/wine_version.h"
#include "foundation/file_system/path.h"
#include "foundation/logging/logging_settings.h"

namespace lum::service_library {

// The program's start: sets up logging into <logsFolder>/<fileName> with the program's version and build
// time, then logs the platform and the working directory. The entry point's startLogging calls this.
void startLogging(const std::string& loggerName, const std::string& fileName, const LoggingSettings& settings,
                  const file_system::Path& logsFolder);

namespace internals {

// When the program was built, "YYYY-MM-DD HH:MM:SS".
const char* buildTimeText();

// "Platform identification: <system> <bits>-bit", with ", WINE <version>" under WINE.
std::string platformIdentification(const std::string& operatingSystem, const std::string& bitness,
                                   const environment::WineVersion& wine);

}  // namespace internals

}  // namespace lum::service_library
