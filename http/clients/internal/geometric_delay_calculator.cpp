#include "http/clients/internal/geometric_delay_calculator.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cmath>

#include "foundation/error_handling/traced_error.h"

namespace lum::scheduling::internals {

GeometricDelayCalculator::GeometricDelayCalculator(Duration base, Duration minimum, Duration maximum,
                                                   fundamentals::Optional<double> factor)
    : DelayCalculator(minimum, maximum), base_(base), factor_(factor) {}

void GeometricDelayCalculator::validate() const {
  using error_handling::TracedError;
  if (minimum() > maximum()) {
    throw TracedError(fmt::format("Min delay ({}) cannot be greater than max ({})!", minimum(), maximum()));
  }
  if (base_ == Duration::zero())
    throw TracedError("Base delay must be non-zero when calculating a geometric delay!");
  if (!factor_) throw TracedError("Factor must be set when calculating a geometric delay!");
  if (factor_.value() == 0.0)
    throw TracedError("Factor must be non-zero when calculating a geometric delay!");
}

DelayCalculator::Duration GeometricDelayCalculator::calculate(std::uint32_t attempt) const {
  const double milliseconds = static_cast<double>(base_.count()) * std::pow(factor_.value(), attempt);
  // Converting a double outside the integer's range is undefined, so clamp first; 2^63 itself is out.
  constexpr double kLimit = 9223372036854775808.0;
  if (std::isnan(milliseconds)) return Duration::zero();
  if (milliseconds >= kLimit) return Duration::max();
  if (milliseconds <= -kLimit) return Duration::min();
  return Duration(static_cast<Duration::rep>(milliseconds));
}

}  // namespace lum::scheduling::internals
