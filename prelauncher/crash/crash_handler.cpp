/*
 * Passes each reported crash to one stored function, one crash at a time. trigger first turns away
 * a crash raised by the thread that is already handling one, then waits a limited time for the
 * mutex, marks itself as the handling thread and calls handleLocked. That step drops the abort
 * that follows a handled exception and contains whatever the crash function throws, so the handler
 * stays usable for the next crash.
 */
#include "prelauncher/crash/crash_handler.h"

#include <csignal>
#include <exception>
#include <utility>

#include "foundation/logging/log.h"

namespace lum::crash_handling {

using service_library::logDebug;
using service_library::logFatal;
using service_library::logWarning;

CrashHandler& CrashHandler::instance() {
  static CrashHandler handler;
  return handler;
}

CrashHandler::CrashHandler(std::chrono::milliseconds lockTimeout) : lockTimeout_(lockTimeout) {}

void CrashHandler::setHandler(Handler handler) { handler_ = std::move(handler); }

void CrashHandler::trigger(CrashType type, std::string message,
                           fundamentals::Optional<std::string> stackTrace) noexcept {
  const std::thread::id self = std::this_thread::get_id();
  // This check has to come before the lock: the mutex is not recursive, so its owner must not try
  // to take it again.
  if (handlingThread_.load() == self) {
    logFatal("A crash occurred during crash handling on the same thread, it is not handled again: {}",
             message);
    return;
  }
  try {
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!lock.try_lock_for(lockTimeout_)) {
      logFatal("Gave up waiting for the handling of another crash, this crash is not handled: {}", message);
      return;
    }
    handlingThread_.store(self);
    handleLocked(type, std::move(message), std::move(stackTrace));
    // Cleared while the lock is still held, so it cannot wipe out the id that the next waiting
    // thread stores.
    handlingThread_.store(std::thread::id{});
  } catch (...) {
    // Only the lock itself can throw here; handleLocked catches everything of the crash function.
    handlingThread_.store(std::thread::id{});
    logFatal("An unknown exception occurred during crash handling.");
  }
}

void CrashHandler::handleLocked(CrashType type, std::string message,
                                fundamentals::Optional<std::string> stackTrace) {
  if (!handler_) {
    logWarning("Triggering crash handling invoked, but no handler present!");
    return;
  }
  // The flag is set before the crash function runs, so it stands even if that function throws. A
  // signal is known here only by its text, so the abort is recognised by comparing with
  // signalMessage(SIGABRT).
  if (type == CrashType::Exception) {
    exceptionCrashHandled_.store(true);
  } else if (exceptionCrashHandled_.load() && type == CrashType::Signal &&
             message == signalMessage(SIGABRT)) {
    // The runtime aborts after the terminate handler returns; that crash has been handled already.
    logDebug("Ignoring the crash signal since it's the exception crash that was already handled.");
    return;
  }
  try {
    handler_(type, std::move(message), std::move(stackTrace));
  } catch (const std::exception& error) {
    logFatal("An exception occurred during crash handling: {}", error.what());
  } catch (...) {
    logFatal("An unknown exception occurred during crash handling.");
  }
}

std::string toString(CrashHandler::CrashType type) {
  switch (type) {
    case CrashHandler::CrashType::Unknown:
      return "Unknown";
    case CrashHandler::CrashType::Exception:
      return "Exception";
    case CrashHandler::CrashType::Signal:
      return "Signal";
  }
  return fmt::format("Unrecognised conversion of 'CrashHandler::CrashType' ({}) to its weak type.",
                     static_cast<std::int32_t>(type));
}

std::string signalMessage(int signal) { return fmt::format("Signal: {}", signal); }

}  // namespace lum::crash_handling
