#include "prelauncher/crash/crash_signals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "prelauncher/crash/crash_handling_installation.h"
#include "prelauncher/crash/crash_watchdog.h"
#include "prelauncher/crash/internal/crash_handlers.h"
#include "tests/support/log_capture.h"

namespace lum::crash_handling {
namespace {

using CrashType = CrashHandler::CrashType;

// A crash function that only says which crash it saw, so that the parent can count the handlings.
void reportHandled(CrashType type, std::string message, fundamentals::Optional<std::string>) {
  const std::string line = fmt::format("handled {} {}\n", type, message);
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

// Installs the real crash handling in a death-test child, with `crashFunction`; a child that hangs ends by
// SIGALRM, which none of the tests expects.
void installInChild(CrashHandler::Handler crashFunction = reportHandled) {
  ::alarm(10);
  installCrashHandling(CrashHandler::instance(), std::move(crashFunction));
}

// Matches a death test's standard error that holds `fragment` exactly `times` times.
::testing::Matcher<const std::string&> holdsTimes(std::string fragment, int times) {
  return ::testing::Truly([fragment, times](const std::string& text) {
    int found = 0;
    for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
      ++found;
    return found == times;
  });
}

// A real memory fault: a write to a page without access (a null write would be caught by the sanitizers
// before it faults).
void writeToInaccessibleMemory(int value) {
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = value;
}

class CrashSignalsDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CrashSignalsDeathTest, ARealFaultIsHandledOnceAndEndsByItsSignal) {
  EXPECT_EXIT(
      {
        installInChild();
        writeToInaccessibleMemory(1);
        std::_Exit(3);
      },
      ::testing::KilledBySignal(SIGSEGV), holdsTimes("handled Signal Signal: 11", 1));
}

TEST_F(CrashSignalsDeathTest, ASignalFromAnotherProcessWhileWaitingIsHandledOnceAndEndsThePass) {
  EXPECT_EXIT(
      {
        installInChild();
        const pid_t self = ::getpid();
        if (::fork() == 0) {
          ::kill(self, SIGSEGV);
          std::_Exit(0);
        }
        // The pass waits on a child meanwhile; it must not carry on after the handling.
        for (int i = 0; i < 500; ++i) ::usleep(10'000);
        std::_Exit(3);
      },
      ::testing::KilledBySignal(SIGSEGV), holdsTimes("handled Signal Signal: 11", 1));
}

TEST_F(CrashSignalsDeathTest, ASignalRaisedByTheProcessItselfReturnsFromRaise) {
  EXPECT_EXIT(
      {
        installInChild();
        std::raise(SIGILL);
        std::fputs("after raise\n", stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      ::testing::AllOf(holdsTimes("handled Signal Signal: 4", 1), ::testing::HasSubstr("after raise")));
}

TEST_F(CrashSignalsDeathTest, AnUncaughtExceptionIsHandledOnceAndTheAbortAfterItIsIgnored) {
  EXPECT_EXIT(
      {
        installInChild();
        try {
          throw std::runtime_error("escaped");
        } catch (...) {
          std::terminate();
        }
      },
      ::testing::KilledBySignal(SIGABRT),
      ::testing::AllOf(holdsTimes("handled Exception escaped", 1), holdsTimes("handled Signal", 0)));
}

TEST_F(CrashSignalsDeathTest, ATerminateWithoutAnExceptionIsFollowedByTheAbortCrash) {
  EXPECT_EXIT(
      {
        installInChild();
        std::terminate();
      },
      ::testing::KilledBySignal(SIGABRT),
      ::testing::AllOf(holdsTimes("handled Unknown No current exception to handle.", 1),
                       holdsTimes("handled Signal Signal: 6", 1)));
}

TEST_F(CrashSignalsDeathTest, AnAbortInsideTheCrashFunctionEndsTheProcessInsteadOfDeadlocking) {
  EXPECT_EXIT(
      {
        installInChild([](CrashType type, std::string message, fundamentals::Optional<std::string> trace) {
          reportHandled(type, std::move(message), std::move(trace));
          std::abort();
        });
        writeToInaccessibleMemory(1);
        std::_Exit(3);
      },
      ::testing::KilledBySignal(SIGABRT), holdsTimes("handled Signal", 1));
}

TEST_F(CrashSignalsDeathTest, TheSameFaultInsideTheCrashFunctionEndsTheProcess) {
  EXPECT_EXIT(
      {
        installInChild([](CrashType type, std::string message, fundamentals::Optional<std::string> trace) {
          reportHandled(type, std::move(message), std::move(trace));
          writeToInaccessibleMemory(2);
        });
        writeToInaccessibleMemory(1);
        std::_Exit(3);
      },
      ::testing::KilledBySignal(SIGSEGV), holdsTimes("handled Signal", 1));
}

// A real bus error: a read beyond the end of a mapped file.
void readBeyondTheEndOfAMappedFile() {
  FILE* file = std::tmpfile();
  void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, ::fileno(file), 0);
  (void)*static_cast<volatile int*>(page);
}

// A real arithmetic fault: an integer division by zero, in assembly so that no sanitizer sees it first.
void divideByZero() {
  asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx", "cc");
}

struct FaultCase {
  const char* name;
  void (*fault)();
  int signal;
};

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

class CrashFaultDeathTest : public CrashSignalsDeathTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CrashFaultDeathTest, EachKindOfRealFaultIsHandledOnceAndEndsByItsSignal) {
  EXPECT_EXIT(
      {
        installInChild();
        GetParam().fault();
        std::_Exit(3);
      },
      ::testing::KilledBySignal(GetParam().signal),
      holdsTimes(fmt::format("handled Signal Signal: {}\n", GetParam().signal), 1));
}

INSTANTIATE_TEST_SUITE_P(Faults, CrashFaultDeathTest,
                         ::testing::Values(FaultCase{"Memory", [] { writeToInaccessibleMemory(1); }, SIGSEGV},
                                           FaultCase{"Bus", readBeyondTheEndOfAMappedFile, SIGBUS},
                                           FaultCase{"Arithmetic", divideByZero, SIGFPE}),
                         [](const auto& info) { return std::string(info.param.name); });

// A handling that deadlocks (the fault struck inside the allocator or the logger, whose lock the handling
// then waits on) still ends the process, by the watchdog's SIGALRM. Without it the child would end only
// by the test's own limit, with exit code 3.
TEST_F(CrashSignalsDeathTest, AHandlingThatDeadlocksEndsByTheWatchdog) {
  EXPECT_EXIT(
      {
        installCrashHandling(CrashHandler::instance(), [](CrashType, std::string, fundamentals::Optional<std::string>) {
          for (;;) ::pause();
        });
        internals::setCrashWatchdogTimeout(std::chrono::seconds(1));
        std::thread([] {
          std::this_thread::sleep_for(std::chrono::seconds(20));
          std::_Exit(3);
        }).detach();
        writeToInaccessibleMemory(1);
        std::_Exit(4);
      },
      ::testing::KilledBySignal(SIGALRM), "");
}

TEST(CrashWatchdogTest, LeavingPutsBackTheAlarmThatWasPendingBefore) {
  ::alarm(0);
  { const CrashWatchdog watchdog; }
  EXPECT_EQ(::alarm(0), 0u) << "the watchdog's alarm was left pending";
  ::alarm(100);
  {
    const CrashWatchdog watchdog;
    const unsigned own = ::alarm(0);
    ::alarm(own);
    EXPECT_EQ(own, static_cast<unsigned>(kCrashWatchdogTimeout.count()));  // its own, for the whole handling
  }
  const unsigned restored = ::alarm(0);
  EXPECT_GT(restored, 90u);
  EXPECT_LE(restored, 100u);
}

TEST(CrashSignalsTest, TheTriggerRaisesOnlyTheSignalsOfTheCommandLineOption) {
  EXPECT_EQ(kRaisedCrashSignals, (std::array<int, 3>{SIGSEGV, SIGILL, SIGABRT}));
  for (const int signal : kRaisedCrashSignals) {
    EXPECT_NE(std::find(kCrashSignals.begin(), kCrashSignals.end(), signal), kCrashSignals.end());
  }
}

struct sigaction currentAction(int signal) {
  struct sigaction action {};
  ::sigaction(signal, nullptr, &action);
  return action;
}

void customTerminate() { std::abort(); }

TEST(CrashHandlingInstallationTest, InstallsTheHandlersAndRestoresWhatWasThereBefore) {
  const std::terminate_handler before = std::set_terminate(customTerminate);
  CrashHandler handler;
  const CrashHandlingInstallation installation = installCrashHandling(handler, reportHandled);
  EXPECT_FALSE(installation.signalError);
  EXPECT_EQ(std::get_terminate(), &terminateHandler);
  for (const int signal : kCrashSignals) {
    const struct sigaction action = currentAction(signal);
    EXPECT_NE(action.sa_flags & SA_SIGINFO, 0) << signal;
    EXPECT_EQ(action.sa_flags & (SA_RESETHAND | SA_NODEFER), SA_RESETHAND | SA_NODEFER) << signal;
  }

  testing::LogCapture capture;
  uninstallCrashHandling(handler, installation);
  EXPECT_EQ(std::get_terminate(), &customTerminate);
  for (const int signal : kCrashSignals) {
    const struct sigaction action = currentAction(signal);
    EXPECT_EQ(action.sa_flags & SA_SIGINFO, 0) << signal;
    EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
  }
  EXPECT_TRUE(capture.contains("Uninstalling crash handler."));
  // The crash function is gone too.
  handler.trigger(CrashType::Unknown, "after", {});
  EXPECT_TRUE(capture.contains("Triggering crash handling invoked, but no handler present!"));
  std::set_terminate(before);
}

TEST(CrashHandlingInstallationTest, AFailingSignalStopsTheInstallationButNotTheUninstallation) {
  // SIGKILL cannot be caught, so installing a handler for it fails as any other failure would.
  const int crashSignals[] = {SIGSEGV, SIGKILL, SIGABRT};
  const std::terminate_handler before = std::get_terminate();
  CrashHandler handler;
  const CrashHandlingInstallation installation = installCrashHandling(handler, reportHandled, crashSignals);

  EXPECT_EQ(installation.signalError, std::error_code(EINVAL, std::generic_category()));
  EXPECT_NE(currentAction(SIGSEGV).sa_flags & SA_SIGINFO, 0);
  EXPECT_EQ(currentAction(SIGABRT).sa_handler, SIG_DFL);
  EXPECT_EQ(std::get_terminate(), &terminateHandler);  // the terminate handler stays installed

  testing::LogCapture capture;
  uninstallCrashHandling(handler, installation, crashSignals);
  EXPECT_TRUE(
      capture.contains("Failed to uninstall signal 9 in the crash signal handler, Invalid argument (22)."));
  EXPECT_EQ(currentAction(SIGSEGV).sa_handler, SIG_DFL);
  EXPECT_EQ(std::get_terminate(), before);
}

}  // namespace
}  // namespace lum::crash_handling
