#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/pause_signal.h"
#include "foundation/fundamentals/simple_clock.h"
#include "foundation/fundamentals/stop_signal.h"
#include "http/transport/http_client.h"
#include "http/transport/request_queue_processor.h"
#include "http/values/bytes_per_second.h"

namespace lum::http::internals {

class SenderQueueSelector;

// How often a pair's background work wakes up, and the wall clock its throttler holds requests by; tests
// shorten the one and move the other.
struct ProcessorPairTimings {
  // A throttled or time-scheduled request is queued at most this long after it is due.
  std::chrono::milliseconds schedulingInterval{300};
  std::chrono::milliseconds queuePopTimeout = kRequestQueuePopTimeout;
  std::chrono::milliseconds pausedWorkerSleep = kPausedWorkerSleep;
  // Not owned; compared with the instants of Retry-After answers.
  const fundamentals::SystemClock* wallClock = &fundamentals::defaultSystemClock;
};

// The machinery of one kind of traffic: the queue with its workers, the sender that feeds it, and the
// scheduling thread that queues what the sender's throttler releases and what falls due.
class ProcessorPair {
 public:
  // The workers and the scheduling thread start here. Throws std::system_error when the scheduling
  // thread cannot be started.
  ProcessorPair(std::string name,
                SenderQueueSelector& selector,
                const fundamentals::SteadyClock& clock,
                const fundamentals::Optional<std::string>& userAgent,
                std::uint64_t workerCount,
                fundamentals::Optional<BytesPerSecond> bandwidthLimit,
                const fundamentals::PauseSignal& pauseSignal,
                const fundamentals::Optional<std::string>& eTagDbSuffix,
                const ProcessorPairTimings& timings = {});
  // Waits for the scheduling thread's current pass and for the requests the workers are performing;
  // requests still queued are refused, so every listener hears an outcome. Never call it from the
  // pair's own threads.
  ~ProcessorPair();

  ProcessorPair(const ProcessorPair&) = delete;
  ProcessorPair& operator=(const ProcessorPair&) = delete;

  // True from construction until destruction starts.
  bool isRunning() const { return !stopping.isStopped(); }

  RequestQueueProcessor processor;
  HttpClient client;

 private:
  void scheduleRequests();
  void schedulingPass();
  void failQueuedRequests();

  const std::chrono::milliseconds schedulingInterval;
  fundamentals::StopSignal stopping;
  std::thread thread;
};

}  // namespace lum::http::internals
