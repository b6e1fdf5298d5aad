/*
 * Turns a terminate call or a fatal signal into one trigger of the process-wide crash handler.
 * Both entry points start the prepared fallback game first and log afterwards, so a hang or second
 * failure in the reporting comes after that start. The crash type and reason passed on come from
 * the exception in flight or from the signal number.
 */
#include "prelauncher/crash/internal/crash_handlers.h"

#include <exception>
#include <string>

#include "foundation/error_handling/traced_error.h"
#include "foundation/logging/log.h"
#include "prelauncher/crash/crash_handler.h"
#include "prelauncher/crash/crash_watchdog.h"
#include "prelauncher/crash/emergency_game_launch.h"

namespace lum::crash_handling {

using service_library::logFatal;
using CrashType = CrashHandler::CrashType;

namespace {

// Nothing may leave the terminate handler, so a trace that cannot be built is left out.
fundamentals::Optional<std::string> stackTraceOf(const error_handling::TracedError& error) noexcept {
  try {
    return fundamentals::Optional<std::string>(error.stackTrace());
  } catch (...) {
    // An empty Optional stands for "no trace"; copying the text can itself fail, for instance when
    // memory has run out.
    return {};
  }
}

}  // namespace

void terminateHandler() {
  const CrashWatchdog watchdog;
  // Before anything that allocates, formats or takes a lock: the crash may have left such a lock held.
  internals::startPreparedFallbackGame();
  CrashHandler& handler = CrashHandler::instance();
  const std::exception_ptr current = std::current_exception();
  // Null when std::terminate ran without an exception in flight, for example when a joinable
  // std::thread was destroyed.
  if (!current) {
    logFatal("An unspecified current exception caused the crash.");
    handler.trigger(CrashType::Unknown, "No current exception to handle.", {});
    return;
  }
  // Rethrowing is the way to learn the type behind an exception_ptr. TracedError stays first, as
  // its branch is the one that passes a stack trace on.
  try {
    std::rethrow_exception(current);
  } catch (const error_handling::TracedError& error) {
    logFatal("An exception caused the crash. {}", error.what());
    handler.trigger(CrashType::Exception, error.message(), stackTraceOf(error));
  } catch (const std::exception& error) {
    logFatal("An unexpected standard exception caused the crash. {}", error.what());
    handler.trigger(CrashType::Exception, error.what(), {});
  } catch (...) {
    logFatal("An unexpected and unknown exception caused the crash.");
    handler.trigger(CrashType::Exception, "Non-standard type.", {});
  }
}

void signalHandler(int signal) {
  internals::startPreparedFallbackGame();
  logFatal("Crash signal invoked, {}.", signal);
  CrashHandler::instance().trigger(CrashType::Signal, signalMessage(signal), {});
}

}  // namespace lum::crash_handling
