#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include "foundation/fundamentals/abort_signal.h"
#include "foundation/fundamentals/simple_clock.h"
#include "foundation/fundamentals/wait_until.h"

namespace lum::fundamentals {

// A pause flag that long-running work polls; its owner sets and clears it.
struct PauseSignal {
  std::atomic<bool> paused{false};
};

// The pause signal of the HTTP client; nothing in the pre-launcher sets it.
PauseSignal& globalPauseSignal();

inline constexpr std::chrono::milliseconds kPauseStep{2000};

// Sleeps in `interval` steps while paused and `condition` holds. No time-out.
void waitWhenPaused(const PauseSignal& pause,
                    const SteadyClock& clock,
                    std::chrono::milliseconds interval,
                    const std::function<bool()>& condition,
                    Sleeper sleep = sleepFor);

// Sleeps in 2000 ms steps while paused and not aborted.
void waitWhenPaused(const PauseSignal& pause, const AbortSignal& abortSignal, Sleeper sleep = sleepFor);

}  // namespace lum::fundamentals
