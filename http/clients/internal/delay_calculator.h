#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace lum::scheduling::internals {

// The pause before attempt `attempt` of something retried: what the subclass calculates, kept within
// [minimum, maximum].
class DelayCalculator {
 public:
  using Duration = std::chrono::milliseconds;

  DelayCalculator(Duration minimum, Duration maximum) : minimum_(minimum), maximum_(maximum) {}
  virtual ~DelayCalculator() = default;

  // Throws what validate throws.
  virtual Duration delay(std::uint32_t attempt) const {
    validate();
    return std::clamp(calculate(attempt), minimum_, maximum_);
  }
  // Throws error_handling::TracedError for parameters that give no sensible delay.
  virtual void validate() const = 0;
  virtual Duration calculate(std::uint32_t attempt) const = 0;

  Duration minimum() const { return minimum_; }
  Duration maximum() const { return maximum_; }

 private:
  const Duration minimum_;
  const Duration maximum_;
};

}  // namespace lum::scheduling::internals
