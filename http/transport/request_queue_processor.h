#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/pause_signal.h"
#include "foundation/fundamentals/simple_clock.h"
#include "http/values/bytes_per_second.h"
#include "http/values/qt_object_ptr.h"
#include "http/values/request_context.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace lum::http::internals {

class ByteSpeedCalculator;
class LimitedDownloader;

// Longest wait of a worker for a queued context, and one step of its wait while paused.
inline constexpr std::chrono::milliseconds kRequestQueuePopTimeout{1000};
inline constexpr std::chrono::milliseconds kPausedWorkerSleep{2000};

// The executing half of a processor pair: a queue of request contexts served by named worker threads.
// Each worker owns a network access manager and hands every context it takes to `performRequest`, whose
// receiver creates the reply on that manager and gives it back through `onReplyReady`, all on the worker's
// thread. The processor waits for the reply in a local event loop, fills the context's response and error
// and reports the context through `finishedReply`.
//
// Construction, stop and destruction happen on the owner's thread; resizing may come from any thread,
// one call at a time; any thread may push.
class RequestQueueProcessor : public QObject {
  Q_OBJECT

 public:
  // Starts `numberOfWorkers` workers at once.
  RequestQueueProcessor(std::string name, std::uint64_t numberOfWorkers,
                        const fundamentals::PauseSignal& pauseSignal,
                        fundamentals::Optional<BytesPerSecond> bandwidthLimit,
                        const fundamentals::SteadyClock& clock, std::chrono::milliseconds popTimeout,
                        std::chrono::milliseconds pausedSleep);
  // Stops and joins the workers; queued contexts are dropped without any listener call.
  ~RequestQueueProcessor() override;

  RequestQueueProcessor(const RequestQueueProcessor&) = delete;
  RequestQueueProcessor& operator=(const RequestQueueProcessor&) = delete;

  // A smaller count restarts all workers from index 0; the current count while running changes nothing.
  void setNumberOfProcessors(std::uint64_t count);
  // Workers notice within one pop time-out or one paused sleep; a reply in flight is aborted within
  // about 100 ms and ends with BrokenDueToPauseOrAbort.
  // Must not be called from a worker (joining itself fails with the resource-deadlock error).
  void stop();

  void pushRequest(RequestContext context);
  // Empty when nothing arrived within `timeout`.
  fundamentals::Optional<RequestContext> popRequest(std::chrono::milliseconds timeout);

  const std::string& name() const { return name_; }
  bool isRunning() const { return running_.load(); }
  std::size_t numberOfProcessors() const { return workers_.size(); }
  // Contexts waiting in the queue.
  std::size_t queueSize() const;

  ByteSpeedCalculator& speedCalculator() { return *speedCalculator_; }
  LimitedDownloader& downloader() { return *downloader_; }
  // The download limit is read and written under limitMutex(); whoever changes it applies it to
  // downloader() too.
  std::mutex& limitMutex() { return limitMutex_; }
  fundamentals::Optional<BytesPerSecond>& bandwidthLimit() { return bandwidthLimit_; }

 signals:
  void performRequest(const lum::http::internals::RequestContext& context,
                      const lum::fundamentals::SharedQtPtr<QNetworkAccessManager>& manager);
  void finishedReply(const lum::http::internals::RequestContext& context);
  void speedUpdated(lum::http::BytesPerSecond speed);

 public slots:
  // Waits, on the calling worker thread, until the reply has finished and has been destroyed; then the
  // context has been reported through `finishedReply` exactly once. Aborts the reply when the processor
  // stops or the request's processing state is marked aborted or paused.
  void onReplyReady(lum::fundamentals::UniqueQtPtr<QNetworkReply>& reply,
                    lum::http::internals::RequestContext context,
                    lum::fundamentals::Optional<std::string> eTagDbSuffix);

 private:
  void startWorker(std::size_t index);
  void processRequests();
  void onReplyFinished(RequestContext& context, QNetworkReply& reply,
                       const fundamentals::Optional<std::string>& eTagDbSuffix);

  const std::string name_;
  const fundamentals::PauseSignal& pauseSignal_;
  const fundamentals::SteadyClock& clock_;
  mutable std::mutex queueMutex_;
  std::condition_variable queueCondition_;
  std::deque<RequestContext> requestQueue_;
  std::atomic<bool> running_{true};
  std::vector<std::thread> workers_;
  const std::chrono::milliseconds popTimeout_;
  const std::chrono::milliseconds pausedSleep_;
  std::mutex limitMutex_;
  fundamentals::Optional<BytesPerSecond> bandwidthLimit_;
  ByteSpeedCalculator* speedCalculator_;  // child
  LimitedDownloader* downloader_;         // child
};

}  // namespace lum::http::internals
