#pragma once

#include <string_view>

#include <Poco/Message.h>
#include <fmt/format.h>

#include "foundation/logging/log_message.h"

// One call per level, each taking a format string checked at compile time. Every line is prefixed with
// the thread and the logger's name. Default-logger calls write to the current logger; channel calls write
// to the logger of the channel, and only when the channel is registered (otherwise nothing is formatted).
// Logging never throws: a failure is reported on std::cerr and the line is lost.
namespace lum::service_library {

namespace internals {

void logToCurrentLogger(Poco::Message::Priority priority, fmt::string_view format,
                        fmt::format_args args) noexcept;
void logToChannel(std::string_view channel, Poco::Message::Priority priority, fmt::string_view format,
                  fmt::format_args args) noexcept;

}  // namespace internals

template <typename... Args>
void logFatal(fmt::format_string<Args...> format, Args&&... args) noexcept {
  internals::logToCurrentLogger(Poco::Message::PRIO_FATAL, format, fmt::make_format_args(args...));
}

template <typename... Args>
void logCritical(fmt::format_string<Args...> format, Args&&... args) noexcept {
  internals::logToCurrentLogger(Poco::Message::PRIO_CRITICAL, format, fmt::make_format_args(args...));
}

template <typename... Args>
void logError(fmt::format_string<Args...> format, Args&&... args) noexcept {
  internals::logToCurrentLogger(Poco::Message::PRIO_ERROR, format, fmt::make_format_args(args...));
}

template <typename... Args>
void logWarning(fmt::format_string<Args...> format, Args&&... args) noexcept {
  internals::logToCurrentLogger(Poco::Message::PRIO_WARNING, format, fmt::make_format_args(args...));
}

template <typename... Args>
void logInformation(fmt::format_string<Args...> format, Args&&... args) noexcept {
  internals::logToCurrentLogger(Poco::Message::PRIO_INFORMATION, format, fmt::make_format_args(args...));
}

template <typename... Args>
void logDebug(fmt::format_string<Args...> format, Args&&... args) noexcept {
  internals::logToCurrentLogger(Poco::Message::PRIO_DEBUG, format, fmt::make_format_args(args...));
}

template <typename... Args>
void logTrace(fmt::format_string<Args...> format, Args&&... args) noexcept {
  internals::logToCurrentLogger(Poco::Message::PRIO_TRACE, format, fmt::make_format_args(args...));
}

template <typename... Args>
void logChannelError(std::string_view channel, fmt::format_string<Args...> format, Args&&... args) noexcept {
  internals::logToChannel(channel, Poco::Message::PRIO_ERROR, format, fmt::make_format_args(args...));
}

template <typename... Args>
void logChannelWarning(std::string_view channel, fmt::format_string<Args...> format,
                       Args&&... args) noexcept {
  internals::logToChannel(channel, Poco::Message::PRIO_WARNING, format, fmt::make_format_args(args...));
}

template <typename... Args>
void logChannelInformation(std::string_view channel, fmt::format_string<Args...> format,
                           Args&&... args) noexcept {
  internals::logToChannel(channel, Poco::Message::PRIO_INFORMATION, format, fmt::make_format_args(args...));
}

template <typename... Args>
void logChannelDebug(std::string_view channel, fmt::format_string<Args...> format, Args&&... args) noexcept {
  internals::logToChannel(channel, Poco::Message::PRIO_DEBUG, format, fmt::make_format_args(args...));
}

template <typename... Args>
void logChannelTrace(std::string_view channel, fmt::format_string<Args...> format, Args&&... args) noexcept {
  internals::logToChannel(channel, Poco::Message::PRIO_TRACE, format, fmt::make_format_args(args...));
}

}  // namespace lum::service_library
