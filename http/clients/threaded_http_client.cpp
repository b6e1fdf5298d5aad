/*
 * Sets up one or two processor pairs and routes requests to them by type. queue() and sender()
 * both choose through pairFor(), so a request's queue and its sender belong to the same pair. Qt
 * connections made in the constructor pass the pairs' signals on to this object's own. If traffic
 * logging is on at that moment, a second calculator is chained to the Normal processor's speed and
 * its average goes to the log.
 */
#include "http/clients/threaded_http_client.h"

#include <Poco/Message.h>

#include <chrono>
#include <utility>

#include "foundation/logging/http_traffic.h"
#include "foundation/logging/log.h"
#include "http/bandwidth/byte_speed_calculator.h"
#include "http/bandwidth/configurable_speed_calculator.h"
#include "http/storage/etags_db.h"
#include "http/transport/request_queue_processor.h"

namespace lum::http::internals {
namespace {

// The Normal processor's calculator is started with one second, and its values feed an average
// over 60 seconds.
constexpr std::chrono::milliseconds kSpeedCalculationInterval{1000};
constexpr std::chrono::milliseconds kAverageSpeedPeriod{60000};

// The suffix names a file: one that is not valid is refused before any worker starts.
fundamentals::Optional<std::string> checked(fundamentals::Optional<std::string> eTagDbSuffix) {
  // Throws when the suffix is not valid. It runs while the arguments for `normal` are evaluated,
  // when `gameDownload` is still empty, so the constructor fails with no pair built.
  etags_caching::checkETagsDbSuffix(eTagDbSuffix);
  return eTagDbSuffix;
}

}  // namespace

// `normal` is built in the initialiser list and the download pair in the body, so the suffix check
// precedes both. `userAgent` is not moved into `normal` because the body needs it again.
ThreadedHttpClient::ThreadedHttpClient(const fundamentals::SteadyClock& clock,
                                       fundamentals::Optional<std::string> userAgent,
                                       std::uint64_t downloadProcessorCount,
                                       fundamentals::Optional<BytesPerSecond> downloadBandwidthLimit,
                                       const fundamentals::PauseSignal& pauseSignal,
                                       fundamentals::Optional<std::string> eTagDbSuffix,
                                       std::uint64_t normalProcessorCount,
                                       const ProcessorPairTimings& timings)
    : QObject(nullptr),
      normal("Normal",
             *this,
             clock,
             userAgent,
             normalProcessorCount,
             {},
             pauseSignal,
             checked(std::move(eTagDbSuffix)),
             timings) {
  // With a count of 0 the pair stays empty, and pairFor() then gives game downloads to the Normal
  // pair.
  if (downloadProcessorCount > 0) {
    // Downloads never use the ETag cache.
    gameDownload.emplace("Game Download", *this, clock, userAgent, downloadProcessorCount,
                         std::move(downloadBandwidthLimit), pauseSignal,
                         fundamentals::Optional<std::string>{}, timings);
  }
  service_library::logInformation("The request queue processors created: download={}, normal={}.",
                                  downloadProcessorCount, normalProcessorCount);
  // The Normal processor's speed is not forwarded, so a client without this pair never emits
  // speedUpdated.
  if (gameDownload.hasValue()) {
    connect(&gameDownload.value().processor, &RequestQueueProcessor::speedUpdated, this,
            &ThreadedHttpClient::speedUpdated);
    connect(&gameDownload.value().client, &HttpClient::receivedNotAcceptableResponse, this,
            &ThreadedHttpClient::receivedNotAcceptableResponse);
  }
  // Decided once, here: turning the channel on later does not start the measurement.
  if (service_library::isHttpTrafficEnabled(Poco::Message::PRIO_INFORMATION))
    startAverageSpeedLogging();
  connect(&normal.client, &HttpClient::receivedNotAcceptableResponse, this,
          &ThreadedHttpClient::receivedNotAcceptableResponse);
}

// The members go in reverse order: the Normal pair first, then the Game Download pair.
ThreadedHttpClient::~ThreadedHttpClient() = default;

// Speeds go from the Normal processor to the averaging calculator and from there to the log. Call
// it at most once: a second call would add another calculator and log each average twice.
void ThreadedHttpClient::startAverageSpeedLogging() {
  // Owned by this object as its Qt parent, so it is deleted in the QObject destructor, after the
  // pairs.
  averageSpeedCalculator = new ConfigurableSpeedCalculator(this, kAverageSpeedPeriod);
  connect(&normal.processor, &RequestQueueProcessor::speedUpdated, averageSpeedCalculator,
          &ConfigurableSpeedCalculator::onSpeedUpdated);
  connect(averageSpeedCalculator, &ConfigurableSpeedCalculator::speedUpdated, this, [](BytesPerSecond speed) {
    service_library::logChannelInformation("HttpTraffic", "Normal processor average speed {}.", speed);
  });
  // Started after the connections are made, so that no value is emitted before its receiver is
  // connected.
  normal.processor.speedCalculator().start(kSpeedCalculationInterval);
  averageSpeedCalculator->start();
}

// Does not go through pairFor(): a value outside the enumeration gives false here, while queue()
// and sender() answer it with the Normal pair.
bool ThreadedHttpClient::isRunning(RequestType type) const {
  switch (type) {
    case RequestType::GameDownload:
      return (gameDownload.hasValue() ? gameDownload.value() : normal).processor.isRunning();
    case RequestType::Normal:
      return normal.processor.isRunning();
  }
  return false;
}

RequestQueueProcessor& ThreadedHttpClient::queue(RequestType type) {
  return pairFor(type).processor;
}

RequestSender& ThreadedHttpClient::sender(RequestType type) {
  return pairFor(type).client;
}

// The reference stays valid as long as the client, since `gameDownload` is filled in the
// constructor and not replaced later.
ProcessorPair& ThreadedHttpClient::pairFor(RequestType type) {
  if (type == RequestType::GameDownload && gameDownload.hasValue())
    return gameDownload.value();
  return normal;
}

// Starting from 1 worker, a count of 1 only logs that nothing changes, while 3 logs the change
// from 1 to 3 and then applies it.
void ThreadedHttpClient::changeNumberOfProcessors(std::string_view name,
                                                  RequestQueueProcessor& processor,
                                                  std::uint64_t count) {
  // Returns before anything is logged, so a processor cannot be left without workers through this
  // method.
  if (count == 0)
    return;
  const std::uint64_t current = processor.numberOfProcessors();
  if (count == current) {
    service_library::logInformation("The number of {} request queue processors is already at {}.", name,
                                    count);
    return;
  }
  service_library::logInformation("Changing number of {} request queue processors from {} to {}", name,
                                  current, count);
  processor.setNumberOfProcessors(count);
}

}  // namespace lum::http::internals
