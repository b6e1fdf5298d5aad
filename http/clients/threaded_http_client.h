#pragma once

#include <QObject>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/pause_signal.h"
#include "foundation/fundamentals/simple_clock.h"
#include "http/clients/processor_pair.h"
#include "http/transport/sender_queue_selector.h"
#include "http/values/bytes_per_second.h"
#include "http/values/http_enums.h"
#include "http/values/request_sender.h"

namespace lum::http::internals {

class ConfigurableSpeedCalculator;
class RequestQueueProcessor;

// Owns the processor pairs that perform requests: "Game Download" for game downloads, only when download
// processors are asked for, and "Normal" for everything else. As the senders' selector it tells which
// pair serves a kind of request; a client without a Game Download pair serves game downloads with the
// Normal pair. Forwards the Game Download speed and every 406 answer upwards.
//
// Built, changed and destroyed on one thread, which owns its Qt timers.
class ThreadedHttpClient : public QObject, public SenderQueueSelector {
  Q_OBJECT

 public:
  using ProcessorPair = internals::ProcessorPair;

  // Throws std::invalid_argument for an `eTagDbSuffix` with characters other than A-Z, a-z, 0-9, '_' and '-'.
  ThreadedHttpClient(const fundamentals::SteadyClock& clock,
                     fundamentals::Optional<std::string> userAgent,
                     std::uint64_t downloadProcessorCount,
                     fundamentals::Optional<BytesPerSecond> downloadBandwidthLimit,
                     const fundamentals::PauseSignal& pauseSignal,
                     fundamentals::Optional<std::string> eTagDbSuffix,
                     std::uint64_t normalProcessorCount,
                     const ProcessorPairTimings& timings = {});
  // Stops the Normal pair, then the Game Download pair.
  ~ThreadedHttpClient() override;

  ThreadedHttpClient(const ThreadedHttpClient&) = delete;
  ThreadedHttpClient& operator=(const ThreadedHttpClient&) = delete;

  bool isRunning(RequestType type) const override;
  RequestQueueProcessor& queue(RequestType type) override;
  RequestSender& sender(RequestType type) override;

  // Sets the number of `processor`'s workers; 0 changes nothing. `name` is for the log.
  void changeNumberOfProcessors(std::string_view name, RequestQueueProcessor& processor, std::uint64_t count);

  ProcessorPair& normalPair() { return normal; }
  // Null when no download processors were asked for.
  ProcessorPair* gameDownloadPair() { return gameDownload.hasValue() ? &gameDownload.value() : nullptr; }

 signals:
  void speedUpdated(lum::http::BytesPerSecond speed);
  void receivedNotAcceptableResponse();

 private:
  ProcessorPair& pairFor(RequestType type);
  void startAverageSpeedLogging();

  // The pairs stay reachable while they are destroyed: their workers still ask the selector then.
  fundamentals::Optional<ProcessorPair> gameDownload;
  ProcessorPair normal;
  ConfigurableSpeedCalculator* averageSpeedCalculator = nullptr;  // child; only with traffic logging
};

}  // namespace lum::http::internals
