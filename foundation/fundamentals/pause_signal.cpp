#include "foundation/fundamentals/pause_signal.h"

namespace lum::fundamentals {

PauseSignal& globalPauseSignal() {
  static PauseSignal signal;
  return signal;
}

// The clock keeps the signature in line with waitUntil; a pause has no time-out to measure.
void waitWhenPaused(const PauseSignal& pause,
                    const SteadyClock& /*clock*/,
                    std::chrono::milliseconds interval,
                    const std::function<bool()>& condition,
                    Sleeper sleep) {
  while (pause.paused.load() && condition()) sleep(interval);
}

void waitWhenPaused(const PauseSignal& pause, const AbortSignal& abortSignal, Sleeper sleep) {
  waitWhenPaused(
      pause, defaultSteadyClock, kPauseStep, [&abortSignal] { return !abortSignal.isAborted(); }, sleep);
}

}  // namespace lum::fundamentals
