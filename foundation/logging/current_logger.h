#pragma once

#include <string>

namespace lum::service_library {

inline constexpr const char* kDefaultLoggerName = "Default";

// Name of the POCO logger that the default-logger calls write to and that their prefix shows:
// "Default" until the logging set-up names the application's logger.
std::string currentLoggerName();
void setCurrentLoggerName(std::string name);

}  // namespace lum::service_library
