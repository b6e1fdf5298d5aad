#include "telemetry/executor/operation.h"

#include <Poco/UUIDGenerator.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "telemetry/executor/operation_test_support.h"
#include "tests/support/log_capture.h"

namespace lum::scheduling {
namespace {

using namespace std::chrono_literals;
using fundamentals::AbortReason;
using fundamentals::AbortSignal;
using testing::Gate;

// What the callbacks saw.
struct Outcome {
  int successes = 0;
  std::string result;
  std::vector<std::string> failures;
};

using Text = std::unique_ptr<std::string>;
using TextOperation = Operation<Text>;

std::unique_ptr<TextOperation> makeOperation(OperationBody<Text> body, Outcome& outcome,
                                             SuccessCallback<Text> onSuccess = {}) {
  if (!onSuccess) {
    onSuccess = [&outcome](Text&& result) {
      ++outcome.successes;
      outcome.result = *result;
    };
  }
  return std::make_unique<TextOperation>(Poco::UUIDGenerator::defaultGenerator().createRandom(),
                                         "test operation", std::move(body), std::move(onSuccess),
                                         [&outcome](const std::exception& error) {
                                           outcome.failures.emplace_back(error.what());
                                         });
}

TEST(OperationTest, PollBeforeStartNeitherRunsTheBodyNorFinishes) {
  Outcome outcome;
  std::atomic<bool> ran{false};
  auto operation = makeOperation(
      [&ran](const AbortSignal&) {
        ran = true;
        return std::make_unique<std::string>("result");
      },
      outcome);

  operation->poll(10ms);

  EXPECT_FALSE(operation->isFinished());
  EXPECT_FALSE(ran);
  EXPECT_EQ(outcome.successes, 0);
  EXPECT_TRUE(outcome.failures.empty());
}

TEST(OperationTest, HandsTheResultOverOnceWhenItIsReady) {
  Outcome outcome;
  Gate gate;
  auto operation = makeOperation(
      [&gate](const AbortSignal& signal) {
        gate.waitUntilOpen(signal);
        return std::make_unique<std::string>("result");
      },
      outcome);
  operation->start();

  operation->poll(1ms);
  EXPECT_FALSE(operation->isFinished());
  EXPECT_EQ(outcome.successes, 0);

  gate.open();
  operation->poll(5s);
  operation->poll(5s);

  EXPECT_TRUE(operation->isFinished());
  EXPECT_EQ(outcome.successes, 1);
  EXPECT_EQ(outcome.result, "result");
  EXPECT_TRUE(outcome.failures.empty());
}

struct OutcomeCase {
  const char* name;
  const char* bodyThrows;     // nullptr: the body returns
  const char* successThrows;  // nullptr: onSuccess returns
  int expectedSuccesses;      // calls that reached onSuccess
  std::vector<std::string> expectedFailures;

  friend void PrintTo(const OutcomeCase& testCase, std::ostream* out) { *out << testCase.name; }
};

class OperationOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(OperationOutcomeTest, ReportsWhatTheBodyAndTheSuccessCallbackDid) {
  const auto& testCase = GetParam();
  Outcome outcome;
  auto operation = makeOperation(
      [&testCase](const AbortSignal&) {
        if (testCase.bodyThrows) throw std::runtime_error(testCase.bodyThrows);
        return std::make_unique<std::string>("result");
      },
      outcome,
      [&](Text&&) {
        ++outcome.successes;
        if (testCase.successThrows) throw std::logic_error(testCase.successThrows);
      });
  operation->start();

  operation->poll(5s);

  EXPECT_TRUE(operation->isFinished());
  EXPECT_EQ(outcome.successes, testCase.expectedSuccesses);
  EXPECT_EQ(outcome.failures, testCase.expectedFailures);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, OperationOutcomeTest,
    ::testing::Values(OutcomeCase{"BodyReturns", nullptr, nullptr, 1, {}},
                      OutcomeCase{"BodyThrows", "No connection", nullptr, 0, {"No connection"}},
                      OutcomeCase{"SuccessCallbackThrows", nullptr, "Unexpected status", 1,
                                  {"Unexpected status"}}),
    [](const auto& info) { return info.param.name; });

TEST(OperationTest, ExceptionsNotDerivedFromStdExceptionReachTheFailureCallback) {
  for (const bool fromTheBody : {true, false}) {
    SCOPED_TRACE(fromTheBody ? "body" : "success callback");
    Outcome outcome;
    auto operation = makeOperation(
        [fromTheBody](const AbortSignal&) -> Text {
          if (fromTheBody) throw 42;
          return std::make_unique<std::string>("result");
        },
        outcome, [](Text&&) { throw 'x'; });
    operation->start();

    EXPECT_NO_THROW(operation->poll(5s));

    EXPECT_TRUE(operation->isFinished());
    EXPECT_EQ(outcome.failures, std::vector<std::string>{"an exception of an unknown type"});
  }
}

class AbortedOperationTest : public ::testing::TestWithParam<bool> {
 protected:
  testing::OperationExecutorChannel channel_;
  lum::testing::LogCapture capture_;
};

// The body stops when it sees the abort, either by returning or by throwing; the outcome is discarded.
TEST_P(AbortedOperationTest, DiscardsTheOutcomeOfAnOperationAbortedBeforeItsBodyCompleted) {
  const bool bodyThrows = GetParam();
  Outcome outcome;
  Gate gate;
  std::atomic<AbortReason> seenReason{AbortReason::None};
  auto operation = makeOperation(
      [&](const AbortSignal& signal) {
        if (!gate.waitUntilOpen(signal)) {
          seenReason = signal.reason();
          if (bodyThrows) throw std::runtime_error("Aborted");
        }
        return std::make_unique<std::string>("result");
      },
      outcome);
  operation->start();

  operation->abort(AbortReason::UserRequestedSuspend);
  operation->poll(5s);

  EXPECT_TRUE(operation->isFinished());
  EXPECT_EQ(seenReason, AbortReason::UserRequestedSuspend);
  EXPECT_EQ(outcome.successes, 0);
  EXPECT_TRUE(outcome.failures.empty());
  const auto expected =
      "Aborting operation '" + operation->id().toString() + "' due to 'UserRequestedSuspend'.";
  EXPECT_EQ(testing::executorMessages(capture_), std::vector<std::string>{expected});
  const auto lines = capture_.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].priority, Poco::Message::PRIO_INFORMATION);
}

INSTANTIATE_TEST_SUITE_P(BodyReturnsOrThrows, AbortedOperationTest, ::testing::Bool());

TEST(OperationTest, DestroyingAStartedOperationWaitsForItsBody) {
  Outcome outcome;
  Gate gate;
  std::atomic<bool> returned{false};
  auto operation = makeOperation(
      [&](const AbortSignal&) {
        gate.waitUntilOpen();
        returned = true;
        return std::make_unique<std::string>("result");
      },
      outcome);
  operation->start();

  auto destroyed = std::async(std::launch::async, [&operation] { operation.reset(); });
  EXPECT_EQ(destroyed.wait_for(20ms), std::future_status::timeout);
  gate.open();
  destroyed.get();

  EXPECT_TRUE(returned);
  EXPECT_EQ(outcome.successes, 0);
}

}  // namespace
}  // namespace lum::scheduling
