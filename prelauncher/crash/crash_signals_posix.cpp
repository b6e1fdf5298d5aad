#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "prelauncher/crash/crash_signals.h"
#include "prelauncher/crash/crash_watchdog.h"
#include "prelauncher/crash/internal/crash_handlers.h"

namespace lum::crash_handling {
namespace {

// Signals from the kernel (faults) carry a positive code; kill, tgkill and sigqueue carry the sender.
bool raisedByThisProcess(const siginfo_t& info) { return info.si_code <= 0 && info.si_pid == ::getpid(); }

void endBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);  // not reached: the default action of every crash signal ends the process
}

void onCrashSignal(int signal, siginfo_t* info, void* /*context*/) {
  const CrashWatchdog watchdog;
  signalHandler(signal);
  // Returning would run the faulting instruction again, or carry on with a pass that was told to die.
  if (info == nullptr || !raisedByThisProcess(*info)) endBySignal(signal);
}

std::error_code setAction(int signal, const struct sigaction& action) {
  if (::sigaction(signal, &action, nullptr) != 0) return std::error_code(errno, std::generic_category());
  return {};
}

}  // namespace

std::error_code installCrashSignalHandler(int signal) {
  struct sigaction action {};
  action.sa_sigaction = onCrashSignal;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  return setAction(signal, action);
}

std::error_code restoreDefaultSignalAction(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  return setAction(signal, action);
}

}  // namespace lum::crash_handling
