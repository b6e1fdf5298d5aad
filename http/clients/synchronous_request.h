#pragma once

#include <chrono>
#include <cstdint>

#include "foundation/fundamentals/abort_signal.h"
#include "foundation/fundamentals/pause_signal.h"
#include "foundation/fundamentals/simple_clock.h"
#include "foundation/fundamentals/wait_until.h"
#include "http/clients/sync_response_listener.h"
#include "http/values/http_request.h"
#include "http/values/http_response.h"
#include "http/values/request_sender.h"

// Sending a request and blocking until its answer arrives, for code that runs on a thread of its own.
namespace lum::http::synchronous_request {

// How often the waits look at the attempt and the abort signal.
inline constexpr std::chrono::milliseconds kPollInterval{100};

// What the waits read and how they sleep; tests substitute a clock they move themselves.
struct Waits {
  const fundamentals::SteadyClock* clock = &fundamentals::defaultSteadyClock;
  fundamentals::Sleeper sleep = fundamentals::sleepFor;
  const fundamentals::PauseSignal* pause = &fundamentals::globalPauseSignal();
};

struct AttemptCounters {
  std::uint8_t total = 5;
  std::uint8_t remaining = 5;
};

// Sends `request` through `sender` and waits for the outcome, retrying a timed-out attempt (at most five
// attempts, with a growing pause between them; a pause of the HTTP client restores the full budget).
// Finished: `request` and `response` hold what the sender reported. Failed: aborted, timed out every time,
// or another error; after a reported error (other than one from pausing or aborting) they hold what the
// error reported, else `request` is unchanged and `response` empty.
//
// Must not run on a thread the sender needs for its notifications.
State request(RequestSender& sender, HttpRequest& request, HttpResponse& response,
              const fundamentals::AbortSignal& abortSignal, const Waits& waits = {});

// The pause after a timed-out attempt: 1 s, 4 s, 16 s, then 30 s; none once no attempt remains. Ends
// early when `abortSignal` is set.
void sleepBeforeRetry(const AttemptCounters& counters, const fundamentals::AbortSignal& abortSignal,
                      const Waits& waits = {});

}  // namespace lum::http::synchronous_request
