/*
 * Tests the small foundation types and helpers through what a caller can observe: returned values,
 * thrown messages and log lines. Tests of logging create a LogCapture before the code under test
 * runs and then search the lines it holds. The timer test also replaces the registered log
 * channels and finishes by registering none. The abort and thread name tests start a thread of
 * their own and join it before its locals go away.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "foundation/fundamentals/abort_signal.h"
#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/scope_guard.h"
#include "foundation/fundamentals/scope_timer.h"
#include "foundation/fundamentals/supported_platform.h"
#include "foundation/fundamentals/thread_name.h"
#include "foundation/fundamentals/try_construct.h"
#include "foundation/fundamentals/version.h"
#include "foundation/logging/channel_registry.h"
#include "foundation/logging/thread_id.h"
#include "tests/support/log_capture.h"

namespace lum::fundamentals {
namespace {

TEST(OptionalTest, MovingOutEmptiesTheSource) {
  Optional<std::string> source(std::string("payload"));
  Optional<std::string> target(std::move(source));
  EXPECT_FALSE(source.hasValue());
  ASSERT_TRUE(target.hasValue());
  EXPECT_EQ(target.value(), "payload");

  // Assignment takes another path than construction: it resets the target, moves the value in and
  // then resets the source.
  Optional<std::string> assigned;
  assigned = std::move(target);
  EXPECT_FALSE(target.hasValue());
  EXPECT_EQ(assigned.value(), "payload");

  // With nothing to move, the constructor skips its whole branch and both sides stay empty.
  Optional<std::string> empty;
  Optional<std::string> fromEmpty(std::move(empty));
  EXPECT_FALSE(empty.hasValue());
  EXPECT_FALSE(fromEmpty.hasValue());
}

TEST(OptionalTest, CopyKeepsBothAndResetEmpties) {
  Optional<std::string> original(std::string("x"));
  Optional<std::string> copy = original;
  EXPECT_EQ(original.value(), "x");
  EXPECT_EQ(copy.value(), "x");
  copy.reset();
  EXPECT_FALSE(copy.hasValue());
  // A second reset must do nothing; the cleared flag keeps the string's destructor from running
  // twice.
  copy.reset();
  EXPECT_FALSE(copy.hasValue());
}

TEST(OptionalTest, EmptyValueThrowsBadOptionalAccess) {
  // const selects the const overload of value().
  const Optional<int> empty;
  try {
    static_cast<void>(empty.value());
    FAIL() << "value() of an empty Optional returned";
  } catch (const BadOptionalAccess& error) {
    EXPECT_EQ(error.message(), "Optional has no value.");
  }
}

// Kind 0 constructs, 1 throws a std::exception with a text, and 2 throws an int, which only a
// catch-all handler can take.
struct ThrowingWidget {
  explicit ThrowingWidget(int kind) {
    if (kind == 1) throw std::runtime_error("widget broke");
    if (kind == 2) throw 42;
  }
};

TEST(TryConstructTest, FailuresBecomeEmptyWithOneWarning) {
  struct Case {
    int kind;
    bool constructed;
    const char* warning;
  };
  const Case cases[] = {
      {0, true, nullptr},
      {1, false, "Failed to construct requested object. widget broke"},
      {2, false, "Failed to construct requested object. An unknown error prevented construction."},
  };
  for (const auto& testCase : cases) {
    // A new capture for each row, so the count of one warning below covers this row alone.
    testing::LogCapture capture;
    const auto result = tryConstruct<ThrowingWidget>(testCase.kind);
    EXPECT_EQ(result.hasValue(), testCase.constructed) << testCase.kind;
    if (testCase.warning == nullptr) {
      EXPECT_TRUE(capture.lines().empty());
    } else {
      // ASSERT rather than EXPECT, because the next line indexes the first entry.
      ASSERT_EQ(capture.lines().size(), 1u);
      EXPECT_EQ(capture.lines()[0].priority, Poco::Message::PRIO_WARNING);
      EXPECT_TRUE(capture.contains(testCase.warning)) << testCase.warning;
    }
  }
}

TEST(NamedScopeGuardTest, LogsAndRunsTheActionOnceAndSwallowsFailures) {
  testing::LogCapture capture;
  // Each guard below sits in its own block, whose end runs the destructor before the checks that
  // follow.
  int runs = 0;
  { NamedScopeGuard guard("count", [&runs] { ++runs; }); }
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(capture.contains("Executing 'count'."));

  // Drops the "count" line, which would otherwise make the emptiness check after the next guard
  // fail. That guard has no action, so it logs nothing.
  capture.clear();
  { NamedScopeGuard guard("silent", {}); }
  EXPECT_TRUE(capture.lines().empty());

  // Destructors are noexcept by default, so an exception leaving the guard would end the whole
  // test process. The first action throws a std::exception, whose text is logged; the second
  // throws an int, which has no text to log.
  EXPECT_NO_THROW({ NamedScopeGuard guard("broken", [] { throw std::runtime_error("boom"); }); });
  EXPECT_TRUE(capture.contains("Error while destroying 'broken'. boom"));
  EXPECT_NO_THROW({ NamedScopeGuard guard("odd", [] { throw 7; }); });
  EXPECT_TRUE(capture.contains("Unknown error while destroying 'odd'!"));
}

TEST(ScopeTimerTest, ReportsOnTheTimerChannelOnlyWhenItIsConfigured) {
  testing::LogCapture capture;
  // Without a Timer channel the start message is missing, yet the "Executing" line still appears.
  service_library::replaceRegisteredChannels({});
  { ScopeTimer timer("quiet timer"); }
  EXPECT_FALSE(capture.contains("quiet timer started."));
  EXPECT_TRUE(capture.contains("Executing 'quiet timer'."));

  service_library::replaceRegisteredChannels({{"Timer", Poco::Message::PRIO_TRACE, true}});
  { ScopeTimer timer("loud timer"); }
  // Takes the Timer channel away again so that later tests do not inherit it; the lines already
  // captured remain for the checks.
  service_library::replaceRegisteredChannels({});
  EXPECT_TRUE(capture.contains("loud timer started."));
  EXPECT_TRUE(capture.contains("loud timer took 0 milliseconds."));
}

TEST(AbortReasonTest, TextsAndUnmappedValue) {
  EXPECT_EQ(toString(AbortReason::None), "None");
  EXPECT_EQ(toString(AbortReason::ProductUninstalled), "ProductUninstalled");
  EXPECT_EQ(fmt::format("{}", AbortReason::AuthLost), "AuthLost");
  try {
    // The enumeration has a fixed underlying type, so casting 6 to it is well defined even though
    // no enumerator has that value.
    static_cast<void>(toString(static_cast<AbortReason>(6)));
    FAIL() << "an unmapped reason converted";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "Unrecognised conversion of the strong enumeration type AbortReason(6) to its weak type mapping.");
  }
}

TEST(AbortSignalTest, ReaderThatSeesAbortedSeesTheReason) {
  for (int round = 0; round < 200; ++round) {
    AbortSignal signal;
    std::thread writer([&signal] { signal.abort(AbortReason::ClientShutdown); });
    // Spins without sleeping, to read the reason as soon as possible after the flag goes up.
    while (!signal.isAborted()) {
    }
    EXPECT_EQ(signal.reason(), AbortReason::ClientShutdown);
    writer.join();
  }
  AbortSignal signal;
  EXPECT_FALSE(signal.isAborted());
  EXPECT_EQ(signal.reason(), AbortReason::None);
  // The second call replaces AuthLost: the last reason wins, not the first.
  signal.abort(AbortReason::AuthLost);
  signal.abort(AbortReason::UserRequestedDelete);
  EXPECT_EQ(signal.reason(), AbortReason::UserRequestedDelete);
}

TEST(SupportedPlatformTest, DefaultsToUnknownAndRejectsEmpty) {
  EXPECT_EQ(SupportedPlatform().value(), "unknown");
  EXPECT_EQ(SupportedPlatform("steam"), SupportedPlatform(SupportedPlatform::kSteam));
  // Names compare case-sensitively.
  EXPECT_FALSE(SupportedPlatform("Steam") == SupportedPlatform("steam"));
  try {
    // Braces are needed here: with parentheses the line would declare a function instead of an
    // object.
    SupportedPlatform empty{std::string()};
    FAIL() << "an empty platform was accepted";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "Supported platform value cannot be empty");
  }
}

TEST(VersionTest, OrdersPartByPart) {
  // 4 is less than 10 as a number, though "10" would sort before "4" as text. The extra
  // parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_LT((Version{4, 2, 0, 4}), (Version{4, 2, 0, 10}));
  // The second part decides, 10 against 9, whatever follows it.
  EXPECT_GT((Version{4, 10, 0, 0}), (Version{4, 9, 9, 9}));
  EXPECT_GT((Version{4, 2, 1, 0}), ownVersion);
  EXPECT_LT((Version{4, 2, 0, 3}), ownVersion);
  EXPECT_EQ((Version{4, 2, 0, 4}), ownVersion);
}

TEST(ThreadNameTest, KernelGetsAShortenedNameAndTheRegistryTheFullOne) {
  std::string kernelName;
  std::uint32_t id = 0;
  std::thread worker([&] {
    id = static_cast<std::uint32_t>(service_library::currentThreadId());
    setThreadName(id, "Normal Request Queue Processor [0]");
    // Longer than any Linux thread name, so the shortening seen below comes from setting the name,
    // not from reading it.
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    kernelName = buffer;
  });
  // The worker writes id and kernelName without a lock; they may be read only after the join.
  worker.join();
  // Linux keeps 15 characters and a terminating null, so the cut falls just after the second
  // space.
  EXPECT_EQ(kernelName, "Normal Request ");
  EXPECT_EQ(threadName(id), "Normal Request Queue Processor [0]");
  EXPECT_NO_THROW(setThreadName(id, nullptr));
}

}  // namespace
}  // namespace lum::fundamentals
