#include "http/clients/processor_pair.h"

#include <exception>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/logging/log.h"
#include "http/values/request_context.h"

namespace lum::http::internals {
namespace {

// Runs one step of the scheduling thread and logs what it throws, so that the thread carries on.
template <typename Step>
void logFailure(const std::string& processorName, const Step& step) noexcept {
  try {
    step();
  } catch (const std::exception& exception) {
    service_library::logError("An exception occurred while scheduling requests in the '{}' processor. {}",
                              processorName, exception.what());
  } catch (...) {
    service_library::logError(
        "An unknown exception occurred while scheduling requests in the '{}' processor.", processorName);
  }
}

}  // namespace

ProcessorPair::ProcessorPair(std::string name,
                             SenderQueueSelector& selector,
                             const fundamentals::SteadyClock& clock,
                             const fundamentals::Optional<std::string>& userAgent,
                             std::uint64_t workerCount,
                             fundamentals::Optional<BytesPerSecond> bandwidthLimit,
                             const fundamentals::PauseSignal& pauseSignal,
                             const fundamentals::Optional<std::string>& eTagDbSuffix,
                             const ProcessorPairTimings& timings)
    : processor(std::move(name),
                workerCount,
                pauseSignal,
                std::move(bandwidthLimit),
                clock,
                timings.queuePopTimeout,
                timings.pausedWorkerSleep),
      client(selector, clock, userAgent, eTagDbSuffix, *timings.wallClock),
      schedulingInterval(timings.schedulingInterval) {
  thread = std::thread([this] { scheduleRequests(); });
  // Direct: the whole request, reply and report included, runs on the worker that took it.
  QObject::connect(&processor, &RequestQueueProcessor::performRequest, &client, &HttpClient::onPerformRequest,
                   Qt::DirectConnection);
  QObject::connect(&client, &HttpClient::replyReady, &processor, &RequestQueueProcessor::onReplyReady,
                   Qt::DirectConnection);
  QObject::connect(&processor, &RequestQueueProcessor::finishedReply, &client, &HttpClient::onFinishedReply,
                   Qt::DirectConnection);
}

ProcessorPair::~ProcessorPair() {
  // Wakes the scheduling thread from its wait between passes.
  stopping.stop();
  if (thread.joinable()) {
    try {
      thread.join();
    } catch (const std::system_error& error) {
      service_library::logError(
          "System exception occurred while waiting for joining the processing thread. Error: {}.",
          error.what());
      // Destroying a joinable thread would end the process.
      thread.detach();
    }
  }
  // The workers call into the client through the direct connections, so none may still run when it goes.
  processor.stop();
  failQueuedRequests();
}

void ProcessorPair::scheduleRequests() {
  do {
    schedulingPass();
  } while (!stopping.waitFor(schedulingInterval));
}

void ProcessorPair::schedulingPass() {
  std::vector<RequestContext> released;
  logFailure(processor.name(), [&] {
    std::lock_guard lock(client.throttlerMutex());
    released = client.throttler().dequeue();
  });
  // Each context on its own: one that fails (a throwing listener, say) must not take the others with it.
  for (const RequestContext& context : released)
    logFailure(processor.name(), [&] { client.enqueueRequest(context); });
  logFailure(processor.name(), [&] { client.sendDueScheduledRequests(); });
  logFailure(processor.name(), [&] { client.removeFinishedFutures(); });
}

void ProcessorPair::failQueuedRequests() {
  // After shutdown the client refuses every context it is handed and tells its listener so.
  client.shutdown();
  while (fundamentals::Optional<RequestContext> context =
             processor.popRequest(std::chrono::milliseconds(0))) {
    logFailure(processor.name(), [&] { client.enqueueRequest(context.value()); });
  }
}

}  // namespace lum::http::internals
