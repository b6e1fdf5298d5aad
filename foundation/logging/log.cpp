#include "foundation/logging/log.h"

#include <Poco/Logger.h>

#include <exception>
#include <iostream>
#include <string>

#include "foundation/logging/channel_registry.h"
#include "foundation/logging/current_logger.h"
#include "foundation/logging/early_messages.h"

namespace lum::service_library::internals {
namespace {

void write(const std::string& loggerName, Poco::Message::Priority priority, fmt::string_view format,
           fmt::format_args args) {
  auto& logger = Poco::Logger::get(loggerName);
  // The text is built before POCO filters by level, so a bad format is reported at every level.
  auto text = vformatLogMessage(loggerName, format, args);
  Poco::Message message(loggerName, std::move(text), priority);
  // Before the set-up gives the loggers their channels, lines are kept for it instead of dropped.
  if (logger.getChannel().isNull()) {
    keepEarlyMessage(std::move(message));
    return;
  }
  logger.log(message);
}

// Called from inside a catch block: names what escaped on std::cerr.
void reportFailure() noexcept {
  try {
    try {
      throw;
    } catch (const Poco::Exception& exception) {
      std::cerr << "Logger Exception: " << exception.what() << "(" << exception.message() << "), code "
                << exception.code() << '\n';
    } catch (const std::exception& exception) {
      std::cerr << "Logger Exception: " << exception.what() << '\n';
    } catch (...) {
      std::cerr << "Unknown error occurred in the logger.\n";
    }
  } catch (...) {
    // The error stream itself failed; there is nowhere left to report to.
  }
}

}  // namespace

void logToCurrentLogger(Poco::Message::Priority priority, fmt::string_view format,
                        fmt::format_args args) noexcept {
  try {
    write(currentLoggerName(), priority, format, args);
  } catch (...) {
    reportFailure();
  }
}

void logToChannel(std::string_view channel, Poco::Message::Priority priority, fmt::string_view format,
                  fmt::format_args args) noexcept {
  try {
    if (!isChannelRegistered(channel)) return;
    write(std::string(channel), priority, format, args);
  } catch (...) {
    reportFailure();
  }
}

}  // namespace lum::service_library::internals
