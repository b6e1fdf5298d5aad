#pragma once

#include <chrono>

namespace lum::crash_handling {

// Long enough for the handling's own waits: up to 30 s for the crash lock and 10 s for the report.
inline constexpr std::chrono::seconds kCrashWatchdogTimeout{60};

// Bounds the handling of a crash. The handling allocates, logs and reads files on the crashing thread; a
// fault inside the allocator or the logger leaves a lock held that the handling then waits on for ever.
// While one of these exists, an alarm is pending with SIGALRM's default action, so such a handling still
// ends the process, by SIGALRM. Only calls that a signal handler may make. Leaving the scope puts back
// the alarm that was pending before it (none: the alarm is cancelled).
class CrashWatchdog {
 public:
  CrashWatchdog() noexcept;
  ~CrashWatchdog();
  CrashWatchdog(const CrashWatchdog&) = delete;
  CrashWatchdog& operator=(const CrashWatchdog&) = delete;

 private:
  unsigned previousSeconds_;
};

namespace internals {

// The watchdog's time-out for the whole process (kCrashWatchdogTimeout until changed); for tests.
void setCrashWatchdogTimeout(std::chrono::seconds timeout) noexcept;

}  // namespace internals

}  // namespace lum::crash_handling
