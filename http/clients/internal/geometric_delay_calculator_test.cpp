#include "http/clients/internal/geometric_delay_calculator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "foundation/error_handling/traced_error.h"

namespace lum::scheduling::internals {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

TEST(GeometricDelayCalculatorTest, TheRetryPausesGrowFourfoldAndStopAtTheMaximum) {
  const GeometricDelayCalculator calculator(250ms, milliseconds::min(), 30000ms, 4.0);
  const struct {
    std::uint32_t attempt;
    milliseconds calculated;
    milliseconds delay;
  } cases[] = {
      {0, 250ms, 250ms},
      {1, 1000ms, 1000ms},
      {2, 4000ms, 4000ms},
      {3, 16000ms, 16000ms},
      {4, 64000ms, 30000ms},
      {5, 256000ms, 30000ms},
      // Far beyond any integer number of milliseconds.
      {100, milliseconds::max(), 30000ms},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.attempt);
    EXPECT_EQ(calculator.calculate(testCase.attempt), testCase.calculated);
    EXPECT_EQ(calculator.delay(testCase.attempt), testCase.delay);
  }
}

TEST(GeometricDelayCalculatorTest, CalculatesInDoublesAndTruncatesToWholeMilliseconds) {
  const GeometricDelayCalculator calculator(100ms, 150ms, 1000ms, 1.5);
  EXPECT_EQ(calculator.calculate(1), 150ms);
  EXPECT_EQ(calculator.calculate(3), 337ms);  // 337.5
  EXPECT_EQ(calculator.delay(0), 150ms);      // 100, raised to the minimum
}

TEST(GeometricDelayCalculatorTest, InvalidParametersThrowBeforeAnyDelay) {
  const struct {
    GeometricDelayCalculator calculator;
    std::string message;
  } cases[] = {
      {{250ms, 500ms, 400ms, 4.0}, "Min delay (500ms) cannot be greater than max (400ms)!"},
      // The order of the checks: the range before everything else.
      {{0ms, 500ms, 400ms, {}}, "Min delay (500ms) cannot be greater than max (400ms)!"},
      {{0ms, 0ms, 400ms, 4.0}, "Base delay must be non-zero when calculating a geometric delay!"},
      {{250ms, 0ms, 400ms, {}}, "Factor must be set when calculating a geometric delay!"},
      {{250ms, 0ms, 400ms, 0.0}, "Factor must be non-zero when calculating a geometric delay!"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.message);
    for (const auto& check : {+[](const GeometricDelayCalculator& c) { c.validate(); },
                              +[](const GeometricDelayCalculator& c) { (void)c.delay(1); }}) {
      try {
        check(testCase.calculator);
        ADD_FAILURE() << "no error";
      } catch (const error_handling::TracedError& error) {
        EXPECT_EQ(error.message(), testCase.message);
      }
    }
  }
}

}  // namespace
}  // namespace lum::scheduling::internals
