#pragma once

#include "foundation/fundamentals/optional.h"
#include "http/clients/internal/delay_calculator.h"

namespace lum::scheduling::internals {

// base × factor^attempt, truncated to whole milliseconds.
class GeometricDelayCalculator final : public DelayCalculator {
 public:
  GeometricDelayCalculator(Duration base, Duration minimum, Duration maximum,
                           fundamentals::Optional<double> factor);

  // Throws, first failing check first: minimum above maximum, base 0, no factor, factor 0.
  void validate() const override;
  // Saturates at the longest representable duration instead of overflowing.
  Duration calculate(std::uint32_t attempt) const override;

 private:
  const Duration base_;
  const fundamentals::Optional<double> factor_;
};

}  // namespace lum::scheduling::internals
