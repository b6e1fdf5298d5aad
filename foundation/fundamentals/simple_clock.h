#pragma once

#include <chrono>

namespace lum::fundamentals {

// A clock that waits and time-outs read, so tests can substitute a fake one.
template <typename Clock>
class SimpleClock {
 public:
  using time_point = typename Clock::time_point;
  constexpr SimpleClock() = default;
  virtual ~SimpleClock() = default;
  virtual time_point now() const = 0;
};

// Answers with the standard clock's current time.
template <typename Clock>
class StdChronoClock final : public SimpleClock<Clock> {
 public:
  constexpr StdChronoClock() = default;
  typename Clock::time_point now() const override { return Clock::now(); }
};

using SteadyClock = SimpleClock<std::chrono::steady_clock>;
using SystemClock = SimpleClock<std::chrono::system_clock>;

// Stateless and constant-initialised, so it is usable from any thread and during static initialisation.
inline constinit const StdChronoClock<std::chrono::steady_clock> defaultSteadyClock{};
inline constinit const StdChronoClock<std::chrono::system_clock> defaultSystemClock{};

}  // namespace lum::fundamentals
