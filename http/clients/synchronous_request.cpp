#include "http/clients/synchronous_request.h"

#include <fmt/chrono.h>

#include <memory>

#include "foundation/logging/log.h"
#include "http/clients/internal/geometric_delay_calculator.h"

namespace lum::http::synchronous_request {
namespace {

using internals::SyncResponseListener;
using ErrorType = ResponseListener::ErrorType;

bool hasEnded(const SyncResponseListener& listener) {
  const State state = listener.state();
  return state == State::Finished || state == State::Failed;
}

// Waits until the attempt has ended, or the abort signal is set; true when it took longer than the
// request's time-out. The time-out counts from `sent`, the moment it was handed to the sender, and covers
// the wait for its start too: a request that never reports one (held by a throttler, or sent with
// authorisation, whose started notification is not passed on) must not be waited for without end.
bool waitForAttempt(const SyncResponseListener& listener, std::int64_t timeoutSeconds,
                    fundamentals::SteadyClock::time_point sent, const fundamentals::AbortSignal& abortSignal,
                    const Waits& waits) {
  while (!hasEnded(listener) && !abortSignal.isAborted()) {
    // The network request takes a time-out of 0 or less as none; so does the wait.
    if (timeoutSeconds > 0 &&
        std::chrono::duration_cast<std::chrono::seconds>(waits.clock->now() - sent).count() >=
            timeoutSeconds) {
      return true;
    }
    waits.sleep(kPollInterval);
  }
  return listener.errorType() == fundamentals::Optional<ErrorType>(ErrorType::Timeout);
}

// The sender gives up an attempt whose processing state is marked aborted, and its worker drops the reply.
void abortAttempt(const HttpRequest& attempt) {
  const auto lock = attempt.processingState->lock();
  service_library::logDebug("Aborting session.");
  attempt.processingState->setAborted(true);
}

}  // namespace

State request(RequestSender& sender, HttpRequest& request, HttpResponse& response,
              const fundamentals::AbortSignal& abortSignal, const Waits& waits) {
  response = HttpResponse();
  AttemptCounters counters;
  while (true) {
    --counters.remaining;
    if (abortSignal.isAborted()) return State::Failed;

    // Every attempt has a processing state of its own, so aborting one that timed out never stops the
    // next; it is otherwise the same request, with the same identifier.
    HttpRequest attempt = request;
    attempt.renewProcessingState();
    const auto listener = std::make_shared<SyncResponseListener>();
    const auto sent = waits.clock->now();
    sender.send(attempt, listener);
    const bool timedOut = waitForAttempt(*listener, attempt.timeout, sent, abortSignal, waits);

    if (waits.pause->paused.load()) {
      service_library::logChannelInformation(
          "HttpTraffic", "SynchronousRequest: requesting is going to sleep due to a pause.");
      fundamentals::waitWhenPaused(*waits.pause, abortSignal, waits.sleep);
      if (!abortSignal.isAborted()) {
        counters.remaining = counters.total;
        continue;
      }
    }
    if (abortSignal.isAborted() ||
        listener->errorType() == fundamentals::Optional<ErrorType>(ErrorType::BrokenDueToPauseOrAbort)) {
      // Nobody waits for it any more: left running, a reply that never ends would hold its worker.
      if (!hasEnded(*listener)) abortAttempt(attempt);
      return State::Failed;
    }
    if (!timedOut) {
      listener->copyResult(request, response);
      return listener->state();
    }

    service_library::logWarning(
        "SynchronousRequest: timeout {}s exceeded (remaining attempts {}) while requesting {:uo}. RequestId: "
        "{}.",
        attempt.timeout, counters.remaining, attempt, attempt.id);
    abortAttempt(attempt);
    sleepBeforeRetry(counters, abortSignal, waits);
    if (counters.remaining == 0) return State::Failed;
  }
}

void sleepBeforeRetry(const AttemptCounters& counters, const fundamentals::AbortSignal& abortSignal,
                      const Waits& waits) {
  using std::chrono::milliseconds;
  if (counters.remaining == 0 || abortSignal.isAborted()) return;

  const scheduling::internals::GeometricDelayCalculator calculator(milliseconds(250), milliseconds::min(),
                                                                   milliseconds(30000), 4.0);
  calculator.validate();
  const milliseconds delay =
      calculator.delay(static_cast<std::uint32_t>(counters.total - counters.remaining));
  service_library::logChannelInformation("HttpTraffic",
                                         "Sleeping for {} before retrying a synchronous request.", delay);

  const auto start = waits.clock->now();
  while (!abortSignal.isAborted() &&
         std::chrono::duration_cast<milliseconds>(waits.clock->now() - start) < delay) {
    waits.sleep(kPollInterval);
  }
}

}  // namespace lum::http::synchronous_request
