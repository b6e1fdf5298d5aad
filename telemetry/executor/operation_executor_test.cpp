#include "telemetry/executor/operation_executor.h"

#include <Poco/UUIDGenerator.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/fundamentals/wait_until.h"
#include "telemetry/executor/operation_test_support.h"
#include "tests/support/log_capture.h"

namespace lum::scheduling {
namespace {

using namespace std::chrono_literals;
using fundamentals::AbortReason;
using fundamentals::AbortSignal;
using testing::Gate;

constexpr const char* kExecutorName = "test executor";
// A poll wait that a finished body never reaches: the pass returns as soon as the result is ready.
constexpr std::chrono::milliseconds kUntilReady = 5s;

// Counts the bodies that run at the same time.
struct Concurrency {
  std::atomic<int> current{0};
  std::atomic<int> peak{0};

  void enter() {
    const int now = ++current;
    int previous = peak.load();
    while (previous < now && !peak.compare_exchange_weak(previous, now)) {
    }
  }
  void leave() { --current; }
};

// One operation's body and callbacks, as the test sees them. The body waits for the gate (or an abort).
struct Probe {
  Gate gate;
  Concurrency* concurrency = nullptr;
  std::atomic<bool> started{false};
  std::atomic<bool> returned{false};
  std::atomic<bool> opened{false};
  std::atomic<AbortReason> seenReason{AbortReason::None};
  std::atomic<int> successes{0};
  std::vector<std::string> failures;
  std::vector<std::thread::id> callbackThreads;
  // Runs on the caller's thread inside the success callback, before it is counted.
  std::function<void()> onSuccess;
};

Poco::UUID submit(OperationExecutor& executor, const std::string& description, Probe& probe) {
  return executor.execute<void*>(
      description,
      [&probe](const AbortSignal& signal) -> void* {
        probe.started = true;
        if (probe.concurrency) probe.concurrency->enter();
        probe.opened = probe.gate.waitUntilOpen(signal);
        probe.seenReason = signal.reason();
        if (probe.concurrency) probe.concurrency->leave();
        probe.returned = true;
        return nullptr;
      },
      [&probe](void*&& result) {
        probe.callbackThreads.push_back(std::this_thread::get_id());
        EXPECT_EQ(result, nullptr);
        if (probe.onSuccess) probe.onSuccess();
        ++probe.successes;
      },
      [&probe](const std::exception& error) {
        probe.callbackThreads.push_back(std::this_thread::get_id());
        probe.failures.emplace_back(error.what());
      });
}

void waitFor(const std::function<bool()>& condition) {
  fundamentals::waitUntil(condition, fundamentals::defaultSteadyClock, 1ms, 5s);
}

// Drives the executor as its owner does, with short polls, until nothing is left.
void processUntilIdle(OperationExecutor& executor) {
  waitFor([&executor] {
    executor.processOperations(1ms);
    return executor.isIdle();
  });
}

std::string immediately(const std::string& description, const Poco::UUID& id) {
  return fmt::format("The executor '{}' is immediately starting operation '{}' ({}).", kExecutorName,
                     description, id.toString());
}

std::string postponing(const std::string& description, const Poco::UUID& id, std::size_t pending) {
  return fmt::format("The executor '{}' is postponing operation '{}' ({}). Currently {} pending.",
                     kExecutorName, description, id.toString(), pending);
}

std::string startingPostponed(const std::string& description, const Poco::UUID& id, std::size_t remaining) {
  return fmt::format(
      "The executor '{}' is starting postponed operation '{}' ({}). There remain {} pending operations.",
      kExecutorName, description, id.toString(), remaining);
}

std::string aborting(const Poco::UUID& id) {
  return fmt::format("Aborting operation '{}' due to 'ClientShutdown'.", id.toString());
}

class OperationExecutorTest : public ::testing::Test {
 protected:
  std::vector<std::string> messages() const { return testing::executorMessages(capture_); }

  testing::OperationExecutorChannel channel_;
  lum::testing::LogCapture capture_;
};

class OperationExecutorLimitTest : public OperationExecutorTest,
                                   public ::testing::WithParamInterface<int> {};

TEST_P(OperationExecutorLimitTest, RunsAtMostTheMaximumAndStartsTheRestInArrivalOrder) {
  const auto maxRunning = static_cast<std::size_t>(GetParam());
  constexpr std::size_t kOperations = 5;
  Concurrency concurrency;
  std::deque<Probe> probes(kOperations);
  OperationExecutor executor(static_cast<std::uint8_t>(GetParam()), kExecutorName);
  std::vector<Poco::UUID> ids;
  for (std::size_t i = 0; i < kOperations; ++i) {
    probes[i].concurrency = &concurrency;
    ids.push_back(submit(executor, fmt::format("operation {}", i), probes[i]));
  }

  waitFor([&] { return concurrency.current == static_cast<int>(maxRunning); });
  for (int pass = 0; pass < 3; ++pass) executor.processOperations(1ms);
  for (std::size_t i = 0; i < kOperations; ++i) EXPECT_EQ(probes[i].started, i < maxRunning) << i;

  for (auto& probe : probes) probe.gate.open();
  processUntilIdle(executor);

  EXPECT_LE(concurrency.peak, static_cast<int>(maxRunning));
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < maxRunning; ++i) {
    expected.push_back(immediately(fmt::format("operation {}", i), ids[i]));
  }
  for (std::size_t i = maxRunning; i < kOperations; ++i) {
    expected.push_back(postponing(fmt::format("operation {}", i), ids[i], i - maxRunning));
  }
  for (std::size_t i = maxRunning; i < kOperations; ++i) {
    expected.push_back(startingPostponed(fmt::format("operation {}", i), ids[i], kOperations - 1 - i));
  }
  EXPECT_EQ(messages(), expected);
  for (const auto& probe : probes) {
    EXPECT_EQ(probe.successes, 1);
    EXPECT_TRUE(probe.failures.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Maximum, OperationExecutorLimitTest, ::testing::Values(1, 2, 3));

TEST_F(OperationExecutorTest, PostponedOperationStartsInTheFirstPassAfterTheRunningOneFinished) {
  OperationExecutor executor(1, kExecutorName);
  Probe first;
  Probe second;
  const auto firstId = submit(executor, "first", first);
  const auto secondId = submit(executor, "second", second);
  ASSERT_EQ(messages(),
            (std::vector<std::string>{immediately("first", firstId), postponing("second", secondId, 0)}));

  first.gate.open();
  waitFor([&] { return first.returned.load(); });
  executor.processOperations(kUntilReady);

  EXPECT_EQ(first.successes, 1);
  EXPECT_EQ(messages().back(), startingPostponed("second", secondId, 0));
  waitFor([&] { return second.started.load(); });
  second.gate.open();
  processUntilIdle(executor);
  EXPECT_EQ(second.successes, 1);
  for (const auto& line : capture_.lines()) EXPECT_EQ(line.priority, Poco::Message::PRIO_DEBUG) << line.text;
}

TEST_F(OperationExecutorTest, CallbacksRunOnlyInsideProcessOperationsOnTheCallersThread) {
  OperationExecutor executor(1, kExecutorName);
  Probe first;
  Probe second;
  first.gate.open();
  submit(executor, "first", first);
  waitFor([&] { return first.returned.load(); });
  // Neither a later execute nor the finished body itself runs the callback.
  submit(executor, "second", second);
  EXPECT_EQ(first.successes, 0);

  executor.processOperations(kUntilReady);

  EXPECT_EQ(first.successes, 1);
  EXPECT_EQ(first.callbackThreads, std::vector<std::thread::id>{std::this_thread::get_id()});
  second.gate.open();
  processUntilIdle(executor);
  executor.processOperations(kUntilReady);
  EXPECT_EQ(first.successes, 1);
  EXPECT_EQ(second.successes, 1);
  EXPECT_EQ(second.callbackThreads, std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(OperationExecutorTest, IsIdleAfterThePassThatSeesTheBodyComplete) {
  OperationExecutor executor(1, kExecutorName);
  EXPECT_TRUE(executor.isIdle());
  Probe probe;
  probe.gate.open();
  submit(executor, "work", probe);
  EXPECT_FALSE(executor.isIdle());
  waitFor([&] { return probe.returned.load(); });

  executor.processOperations(kUntilReady);

  EXPECT_TRUE(executor.isIdle());
  EXPECT_EQ(probe.successes, 1);
}

TEST_F(OperationExecutorTest, ThrowingOperationReportsFailureOnTheCallersThread) {
  OperationExecutor executor(1, kExecutorName);
  int successes = 0;
  std::vector<std::string> failures;
  std::vector<std::thread::id> failureThreads;
  executor.execute<void*>(
      "failing work", [](const AbortSignal&) -> void* { throw std::runtime_error("Request failed"); },
      [&successes](void*&&) { ++successes; },
      [&](const std::exception& error) {
        failures.emplace_back(error.what());
        failureThreads.push_back(std::this_thread::get_id());
      });

  processUntilIdle(executor);

  EXPECT_EQ(successes, 0);
  EXPECT_EQ(failures, std::vector<std::string>{"Request failed"});
  EXPECT_EQ(failureThreads, std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(OperationExecutorTest, ForeignExceptionReachesTheFailureCallbackAndTheExecutorGoesOn) {
  OperationExecutor executor(1, kExecutorName);
  std::vector<std::string> failures;
  executor.execute<void*>(
      "foreign failure", [](const AbortSignal&) -> void* { throw 42; }, [](void*&&) {},
      [&failures](const std::exception& error) { failures.emplace_back(error.what()); });

  processUntilIdle(executor);

  EXPECT_EQ(failures, std::vector<std::string>{"an exception of an unknown type"});
  Probe next;
  next.gate.open();
  submit(executor, "next", next);
  processUntilIdle(executor);
  EXPECT_EQ(next.successes, 1);
}

// A body whose copy throws cannot be launched: the task gets a copy of it.
struct UncopyableBody {
  UncopyableBody() = default;
  UncopyableBody(UncopyableBody&&) = default;
  UncopyableBody(const UncopyableBody&) { throw std::runtime_error("The body cannot be copied."); }
  void* operator()(const AbortSignal&) const { return nullptr; }
};

struct StartFailureCase {
  const char* name;
  bool behindARunningOperation;
};

class OperationExecutorStartFailureTest : public OperationExecutorTest,
                                          public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(OperationExecutorStartFailureTest, AnOperationThatCannotBeLaunchedFailsAndIsRemoved) {
  OperationExecutor executor(1, kExecutorName);
  Probe running;
  running.gate.open();
  if (GetParam().behindARunningOperation) submit(executor, "running", running);
  int successes = 0;
  std::vector<std::string> failures;
  executor.execute<void*>(
      "unlaunchable", OperationBody<void*>(UncopyableBody()), [&successes](void*&&) { ++successes; },
      [&failures](const std::exception& error) { failures.emplace_back(error.what()); });

  // Every pass would throw, and the executor would never become idle, if the operation stayed behind.
  processUntilIdle(executor);

  EXPECT_EQ(successes, 0);
  EXPECT_EQ(failures, std::vector<std::string>{"The body cannot be copied."});
  EXPECT_EQ(running.successes, GetParam().behindARunningOperation ? 1 : 0);
  Probe next;
  next.gate.open();
  submit(executor, "next", next);
  processUntilIdle(executor);
  EXPECT_EQ(next.successes, 1);
  EXPECT_EQ(failures.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Starts, OperationExecutorStartFailureTest,
                         ::testing::Values(StartFailureCase{"FromExecute", false},
                                           StartFailureCase{"FromThePendingQueue", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The callback of the first operation calls in again while the second one has finished too.
TEST_F(OperationExecutorTest, ACallbackThatProcessesOperationsAgainReturnsAtOnce) {
  OperationExecutor executor(2, kExecutorName);
  Probe first;
  Probe second;
  first.gate.open();
  second.gate.open();
  int innerPasses = 0;
  first.onSuccess = second.onSuccess = [&] {
    executor.processOperations(kUntilReady);
    ++innerPasses;
  };
  submit(executor, "first", first);
  submit(executor, "second", second);
  waitFor([&] { return first.returned && second.returned; });

  executor.processOperations(kUntilReady);

  EXPECT_EQ(innerPasses, 2);
  EXPECT_EQ(first.successes, 1);
  EXPECT_EQ(second.successes, 1);
  EXPECT_TRUE(executor.isIdle());
}

TEST_F(OperationExecutorTest, DestructionAbortsRunningOperationsAndDiscardsQueuedOnes) {
  Probe first;
  Probe second;
  Probe queued;
  Poco::UUID firstId;
  Poco::UUID secondId;
  {
    OperationExecutor executor(2, kExecutorName);
    firstId = submit(executor, "first", first);
    secondId = submit(executor, "second", second);
    submit(executor, "queued", queued);
    waitFor([&] { return first.started && second.started; });
    capture_.clear();
  }

  for (const auto* probe : {&first, &second}) {
    // Each body saw the abort and returned normally during its last chance, and still no callback ran.
    EXPECT_TRUE(probe->returned);
    EXPECT_FALSE(probe->opened);
    EXPECT_EQ(probe->seenReason, AbortReason::ClientShutdown);
    EXPECT_TRUE(probe->callbackThreads.empty());
  }
  EXPECT_FALSE(queued.started);
  EXPECT_TRUE(queued.callbackThreads.empty());
  auto expected = std::vector<std::string>{aborting(firstId), aborting(secondId)};
  if (secondId < firstId) std::swap(expected[0], expected[1]);  // running operations go in identifier order
  EXPECT_EQ(messages(), expected);
}

TEST_F(OperationExecutorTest, DestructionWaitsForABodyThatIgnoresTheAbort) {
  auto executor = std::make_unique<OperationExecutor>(1, kExecutorName);
  Gate gate;
  std::atomic<bool> started{false};
  std::atomic<bool> returned{false};
  int callbacks = 0;
  executor->execute<void*>(
      "stubborn work",
      [&](const AbortSignal&) -> void* {
        started = true;
        gate.waitUntilOpen();
        returned = true;
        return nullptr;
      },
      [&callbacks](void*&&) { ++callbacks; }, [&callbacks](const std::exception&) { ++callbacks; });
  waitFor([&] { return started.load(); });

  auto destroyed = std::async(std::launch::async, [&executor] { executor.reset(); });
  EXPECT_EQ(destroyed.wait_for(20ms), std::future_status::timeout);
  gate.open();
  destroyed.get();

  EXPECT_TRUE(returned);
  EXPECT_EQ(callbacks, 0);
}

TEST_F(OperationExecutorTest, ExecuteAfterShutdownDropsTheOperationWithoutCallingAnything) {
  OperationExecutor executor(1, kExecutorName);
  executor.shutdown();
  const auto token = std::make_shared<int>(0);
  bool called = false;

  const auto id = executor.execute<void*>(
      "late work",
      [token, &called](const AbortSignal&) -> void* {
        called = true;
        return nullptr;
      },
      [token, &called](void*&&) { called = true; },
      [token, &called](const std::exception&) { called = true; });
  executor.processOperations(1ms);

  EXPECT_TRUE(id.isNull());
  EXPECT_EQ(id, Poco::UUID());
  EXPECT_EQ(token.use_count(), 1);  // the three callables are gone
  EXPECT_FALSE(called);
  EXPECT_TRUE(executor.isIdle());
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "The executor 'test executor' dropped 'late work' because it's shutting down."});
  EXPECT_EQ(capture_.lines().back().priority, Poco::Message::PRIO_INFORMATION);
}

TEST_F(OperationExecutorTest, ExecuteDuringShutdownIsDropped) {
  OperationExecutor executor(1, kExecutorName);
  std::atomic<bool> lateBodyRan{false};
  Poco::UUID lateId = Poco::UUIDGenerator::defaultGenerator().createRandom();
  // The running body submits more work once it sees the shutdown's abort.
  executor.execute<void*>(
      "running work",
      [&](const AbortSignal& signal) -> void* {
        Gate never;
        never.waitUntilOpen(signal);
        lateId = executor.execute<void*>(
            "late work",
            [&lateBodyRan](const AbortSignal&) -> void* {
              lateBodyRan = true;
              return nullptr;
            },
            [](void*&&) {}, [](const std::exception&) {});
        return nullptr;
      },
      [](void*&&) {}, [](const std::exception&) {});

  executor.shutdown();

  EXPECT_TRUE(lateId.isNull());
  EXPECT_FALSE(lateBodyRan);
  EXPECT_TRUE(executor.isIdle());
}

TEST_F(OperationExecutorTest, ProcessOperationsSkipsThePassWhileAnotherThreadHoldsTheExecutor) {
  OperationExecutor executor(2, kExecutorName);
  Probe first;
  Probe second;
  first.gate.open();
  second.gate.open();
  std::thread other;
  std::promise<void> otherPassEnded;
  std::future_status otherPass = std::future_status::deferred;
  // The first callback to run, with the executor held by this thread, lets another thread try a pass.
  const auto tryPassElsewhere = [&] {
    if (other.joinable()) return;
    other = std::thread([&] {
      executor.processOperations(1ms);
      otherPassEnded.set_value();
    });
    otherPass = otherPassEnded.get_future().wait_for(5s);
  };
  first.onSuccess = tryPassElsewhere;
  second.onSuccess = tryPassElsewhere;
  submit(executor, "first", first);
  submit(executor, "second", second);
  waitFor([&] { return first.returned && second.returned; });

  executor.processOperations(kUntilReady);
  other.join();

  EXPECT_EQ(otherPass, std::future_status::ready);
  const auto self = std::vector<std::thread::id>{std::this_thread::get_id()};
  EXPECT_EQ(first.callbackThreads, self);
  EXPECT_EQ(second.callbackThreads, self);
  EXPECT_EQ(first.successes + second.successes, 2);
  EXPECT_TRUE(executor.isIdle());
}

TEST_F(OperationExecutorTest, CallbackMaySubmitFurtherWork) {
  OperationExecutor executor(1, kExecutorName);
  Probe first;
  Probe followUp;
  first.gate.open();
  followUp.gate.open();
  first.onSuccess = [&] { submit(executor, "follow-up", followUp); };
  submit(executor, "first", first);

  waitFor([&] {
    executor.processOperations(1ms);
    return followUp.successes == 1;
  });

  processUntilIdle(executor);
  EXPECT_EQ(first.successes, 1);
  EXPECT_EQ(followUp.successes, 1);
}

}  // namespace
}  // namespace lum::scheduling
