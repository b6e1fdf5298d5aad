/*
 * Arms the process's alarm when a watchdog is constructed and puts the former alarm back when it
 * is destroyed, with the time-out held in a lock-free atomic.
 */
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "prelauncher/crash/crash_watchdog.h"

namespace lum::crash_handling {
namespace {

constinit std::atomic<unsigned> timeoutSeconds{static_cast<unsigned>(kCrashWatchdogTimeout.count())};
static_assert(std::atomic<unsigned>::is_always_lock_free);

}  // namespace

CrashWatchdog::CrashWatchdog() noexcept {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGALRM, &action, nullptr);
  // The alarm goes to the process; this thread at least takes it.
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  ::pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
  // Armed last, once SIGALRM has its default action and is unblocked here. The call returns the
  // seconds left on the alarm it replaces, or 0.
  previousSeconds_ = ::alarm(timeoutSeconds.load());
}

// An alarm that had 20 seconds left at construction gets 20 seconds again from here.
CrashWatchdog::~CrashWatchdog() { ::alarm(previousSeconds_); }

namespace internals {

void setCrashWatchdogTimeout(std::chrono::seconds timeout) noexcept {
  timeoutSeconds.store(static_cast<unsigned>(timeout.count()));
}

}  // namespace internals

}  // namespace lum::crash_handling
