#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/formatting/enum_formatter.h"
#include "foundation/fundamentals/optional.h"

namespace lum::crash_handling {

// Runs the one crash function for every way the process can die: an uncaught exception (through the
// terminate handler) and a fatal signal. Crashes are handled one after another, each on its own thread.
class CrashHandler {
 public:
  enum class CrashType : std::int32_t {
    Unknown = 0,
    Exception = 1,
    Signal = 2,
  };

  using Handler = std::function<void(CrashType, std::string, fundamentals::Optional<std::string>)>;

  // How long a crash on one thread waits for the handling of a crash on another before giving up, so
  // that the crash path always ends. Longer than a whole handling (game start and report wait).
  static constexpr std::chrono::seconds kDefaultLockTimeout{30};

  // The process-wide handler, created on first use.
  static CrashHandler& instance();

  explicit CrashHandler(std::chrono::milliseconds lockTimeout = kDefaultLockTimeout);
  CrashHandler(const CrashHandler&) = delete;
  CrashHandler& operator=(const CrashHandler&) = delete;

  // Held while the handlers are installed or removed, and by trigger for a whole crash's handling.
  std::timed_mutex& mutex() noexcept { return mutex_; }

  // Stores (or, with an empty function, removes) the crash function; the caller holds mutex().
  void setHandler(Handler handler);

  // Runs the crash function under the lock. A crash raised on the thread that is already handling one
  // (a fault inside the crash function) is logged and returns at once instead of waiting for itself.
  // Never throws.
  void trigger(CrashType type, std::string message, fundamentals::Optional<std::string> stackTrace) noexcept;

  bool exceptionCrashHandled() const noexcept { return exceptionCrashHandled_.load(); }

 private:
  void handleLocked(CrashType type, std::string message, fundamentals::Optional<std::string> stackTrace);

  std::timed_mutex mutex_;
  Handler handler_;
  std::atomic<bool> exceptionCrashHandled_{false};
  // The thread inside trigger's handling; default (no thread) otherwise.
  std::atomic<std::thread::id> handlingThread_{};
  std::chrono::milliseconds lockTimeout_;
};

// "Unknown", "Exception", "Signal"; any other value gives a text that names the number (never throws).
std::string toString(CrashHandler::CrashType type);

// "Signal: {}" with the number in decimal.
std::string signalMessage(int signal);

}  // namespace lum::crash_handling

template <>
struct fmt::formatter<lum::crash_handling::CrashHandler::CrashType>
    : lum::fundamentals::EnumFormatter<lum::crash_handling::CrashHandler::CrashType> {};
