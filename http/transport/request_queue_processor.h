#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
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

  // The current count while running changes nothing. A smaller count retires the surplus workers, those
  // of the highest indices, each once its current request has ended with its real outcome, and returns
  // at once; a retired worker that has ended is joined by the next resize, any other by stop().
  void setNumberOfProcessors(std::uint64_t count);
  // Workers notice within one pop time-out or one paused sleep; a reply in flight is aborted within
  // about 100 ms and ends with BrokenDueToPauseOrAbort. Joins every worker, retired ones too.
  // Must not be called from a worker (joining itself fails with the resource-deadlock error).
  void stop();

  void pushRequest(RequestContext context);
  // Empty when nothing arrived within `timeout`.
  fundamentals::Optional<RequestContext> popRequest(std::chrono::milliseconds timeout);

  const std::string& name() const { return name_; }
  bool isRunning() const { return running_.load(); }
  // The workers that take requests; retired ones do not count.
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
  struct Worker {
    std::thread thread;
    // Set when the worker is to leave after its current request.
    std::atomic<bool> retiring{false};
    std::atomic<bool> ended{false};
  };

  void startWorker(std::size_t index);
  void retireWorkersFrom(std::size_t count);
  // Joins the retired workers that have ended, or all of them.
  void joinRetiredWorkers(bool all);
  void processRequests(Worker& worker);
  // A retiring worker takes nothing and is woken to leave.
  fundamentals::Optional<RequestContext> popRequest(std::chrono::milliseconds timeout,
                                                    const std::atomic<bool>* retiring);
  void onReplyFinished(RequestContext& context, QNetworkReply& reply,
                       const fundamentals::Optional<std::string>& eTagDbSuffix);

  const std::string name_;
  const fundamentals::PauseSignal& pauseSignal_;
  const fundamentals::SteadyClock& clock_;
  mutable std::mutex queueMutex_;
  std::condition_variable queueCondition_;
  std::deque<RequestContext> requestQueue_;
  std::atomic<bool> running_{true};
  // By index; owned by the resizing thread, as are the retired ones.
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::unique_ptr<Worker>> retiredWorkers_;
  const std::chrono::milliseconds popTimeout_;
  const std::chrono::milliseconds pausedSleep_;
  std::mutex limitMutex_;
  fundamentals::Optional<BytesPerSecond> bandwidthLimit_;
  ByteSpeedCalculator* speedCalculator_;  // child
  LimitedDownloader* downloader_;         // child
};

}  // namespace lum::http::internals
