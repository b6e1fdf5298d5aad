#pragma once

#include <array>
#include <csignal>
#include <system_error>

namespace lum::crash_handling {

// The fatal signals that crash handling catches, in the order they are installed and removed. Linux
// reports some memory faults as SIGBUS and arithmetic faults as SIGFPE; they are crashes alike.
inline constexpr std::array<int, 5> kCrashSignals{SIGSEGV, SIGILL, SIGABRT, SIGBUS, SIGFPE};

// The signals that the crash trigger of the command line raises, one of them at random.
inline constexpr std::array<int, 3> kRaisedCrashSignals{SIGSEGV, SIGILL, SIGABRT};

// Routes `signal` to signalHandler. The default action is restored before the handler runs, so a second
// such signal during the handling ends the process. After a real fault, or a signal sent by another
// process, the process then ends by the signal's default action; a signal that the process raised itself
// returns from raise() after the handling. Returns the error of the platform call, if any.
std::error_code installCrashSignalHandler(int signal);

// Gives `signal` its default action again. Returns the error of the platform call, if any.
std::error_code restoreDefaultSignalAction(int signal);

}  // namespace lum::crash_handling
