#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <Poco/Exception.h>
#include <fmt/format.h>

namespace lum::service_library {

// "[TID <thread>][<name>]: "
std::string makeLogPrefix(std::string_view name);

// " Exception: <name> (<message>), code=<code>", appended to the message of a line about a caught
// Poco::Exception.
std::string formatExceptionSuffix(const Poco::Exception& exception);

// The prefix for `name` followed by the formatted message.
std::string vformatLogMessage(std::string_view name, fmt::string_view format, fmt::format_args args);

template <typename... Args>
std::string formatLogMessage(std::string_view name, fmt::format_string<Args...> format, Args&&... args) {
  return vformatLogMessage(name, format, fmt::make_format_args(args...));
}

template <typename... Args>
std::string formatLogMessageWithException(const Poco::Exception& exception, std::string_view name,
                                          fmt::format_string<Args...> format, Args&&... args) {
  return formatLogMessage(name, format, std::forward<Args>(args)...) + formatExceptionSuffix(exception);
}

}  // namespace lum::service_library
