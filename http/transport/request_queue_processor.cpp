#include "http/transport/request_queue_processor.h"

#include <fmt/format.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <exception>
#include <utility>

#include "foundation/fundamentals/thread_name.h"
#include "foundation/logging/log.h"
#include "foundation/logging/thread_id.h"
#include "http/bandwidth/byte_speed_calculator.h"
#include "http/bandwidth/limited_downloader.h"
#include "http/caching/etag_cache.h"
#include "http/transport/internal/reply_handlers.h"
#include "http/transport/internal/reply_response.h"

namespace lum::http::internals {
namespace {

// How often a worker waiting for a reply looks whether it should abort it.
constexpr std::chrono::milliseconds kAbortCheckInterval{100};

bool isAbortedOrPaused(const HttpRequest& request) {
  const auto lock = request.processingState->lock();
  return request.processingState->isAborted() || request.processingState->isPaused();
}

}  // namespace

RequestQueueProcessor::RequestQueueProcessor(std::string name, std::uint64_t numberOfWorkers,
                                             const fundamentals::PauseSignal& pauseSignal,
                                             fundamentals::Optional<BytesPerSecond> bandwidthLimit,
                                             const fundamentals::SteadyClock& clock,
                                             std::chrono::milliseconds popTimeout,
                                             std::chrono::milliseconds pausedSleep)
    : name_(std::move(name)),
      pauseSignal_(pauseSignal),
      clock_(clock),
      popTimeout_(popTimeout),
      pausedSleep_(pausedSleep),
      bandwidthLimit_(std::move(bandwidthLimit)),
      speedCalculator_(new ByteSpeedCalculator(this)),
      downloader_(new LimitedDownloader(this)) {
  setNumberOfProcessors(numberOfWorkers);
  connect(speedCalculator_, &ByteSpeedCalculator::speedUpdated, this, &RequestQueueProcessor::speedUpdated);
  connect(downloader_, &LimitedDownloader::bytesDownloaded, speedCalculator_, &ByteSpeedCalculator::addBytes);
  std::lock_guard lock(limitMutex_);
  if (bandwidthLimit_.hasValue()) downloader_->setBandwidthLimit(bandwidthLimit_.value());
}

RequestQueueProcessor::~RequestQueueProcessor() { stop(); }

void RequestQueueProcessor::setNumberOfProcessors(std::uint64_t count) {
  joinRetiredWorkers(false);
  if (running_.load() && workers_.size() == count) return;
  // A reply belongs to its worker's thread and manager, so a worker leaves only once its request is done.
  if (running_.load() && count < workers_.size()) {
    retireWorkersFrom(count);
    return;
  }
  running_.store(true);
  if (!downloader_->isBandwidthClockActive()) {
    service_library::logDebug("Starting bandwidth calculation clock.");
    downloader_->startBandwidthClock();
  }
  const std::size_t original = workers_.size();
  try {
    for (std::size_t index = original; index < count; ++index) startWorker(index);
  } catch (const std::exception& exception) {
    service_library::logError(
        "Failed to change the number of HTTP processors in the '{}' processor. Wanted to go from ({} -> {}, "
        "now it is {}) processors. {}",
        name_, original, count, workers_.size(), exception.what());
  }
}

void RequestQueueProcessor::startWorker(std::size_t index) {
  // The kernel takes a thread's name only from the thread itself, so each worker names itself.
  std::string threadName = fmt::format("{} Request Queue Processor [{}]", name_, index);
  auto worker = std::make_unique<Worker>();
  worker->thread = std::thread([this, &worker = *worker, threadName = std::move(threadName)] {
    fundamentals::setThreadName(static_cast<std::uint32_t>(service_library::currentThreadId()),
                                threadName.c_str());
    processRequests(worker);
  });
  workers_.push_back(std::move(worker));
}

void RequestQueueProcessor::retireWorkersFrom(std::size_t count) {
  for (std::size_t index = count; index < workers_.size(); ++index) {
    workers_[index]->retiring.store(true);
    retiredWorkers_.push_back(std::move(workers_[index]));
  }
  workers_.resize(count);
  {
    // Taken so that no worker is between testing its wait condition and starting to wait.
    std::lock_guard lock(queueMutex_);
  }
  queueCondition_.notify_all();
}

void RequestQueueProcessor::joinRetiredWorkers(bool all) {
  std::erase_if(retiredWorkers_, [all](const std::unique_ptr<Worker>& worker) {
    if (!all && !worker->ended.load()) return false;
    if (worker->thread.joinable()) worker->thread.join();
    return true;
  });
}

void RequestQueueProcessor::stop() {
  running_.store(false);
  // A worker waiting for bandwidth ends its read now instead of holding up the join.
  if (downloader_->isBandwidthClockActive()) {
    service_library::logDebug("Stopping bandwidth calculation clock.");
    downloader_->stopBandwidthClock();
  }
  {
    // Taken so that no worker is between testing its wait condition and starting to wait.
    std::lock_guard lock(queueMutex_);
  }
  queueCondition_.notify_all();
  for (const std::unique_ptr<Worker>& worker : workers_) {
    if (worker->thread.joinable()) worker->thread.join();
  }
  workers_.clear();
  joinRetiredWorkers(true);
}

void RequestQueueProcessor::pushRequest(RequestContext context) {
  {
    std::lock_guard lock(queueMutex_);
    requestQueue_.push_back(std::move(context));
  }
  queueCondition_.notify_one();
}

fundamentals::Optional<RequestContext> RequestQueueProcessor::popRequest(std::chrono::milliseconds timeout) {
  return popRequest(timeout, nullptr);
}

fundamentals::Optional<RequestContext> RequestQueueProcessor::popRequest(std::chrono::milliseconds timeout,
                                                                         const std::atomic<bool>* retiring) {
  const auto isRetiring = [retiring] { return retiring != nullptr && retiring->load(); };
  std::unique_lock lock(queueMutex_);
  // stop() and retiring wake the waiting workers so that they need not sit out the time-out.
  queueCondition_.wait_for(lock, timeout, [&] {
    return !running_.load() || isRetiring() || !requestQueue_.empty();
  });
  if (isRetiring() || requestQueue_.empty()) return {};
  RequestContext context = std::move(requestQueue_.front());
  requestQueue_.pop_front();
  return context;
}

std::size_t RequestQueueProcessor::queueSize() const {
  std::lock_guard lock(queueMutex_);
  return requestQueue_.size();
}

void RequestQueueProcessor::processRequests(Worker& worker) {
  fundamentals::SharedQtPtr<QNetworkAccessManager> manager(new QNetworkAccessManager);
  const auto serving = [this, &worker] { return running_.load() && !worker.retiring.load(); };
  while (serving()) {
    fundamentals::waitWhenPaused(pauseSignal_, clock_, pausedSleep_, serving);
    if (!serving()) break;
    fundamentals::Optional<RequestContext> context = popRequest(popTimeout_, &worker.retiring);
    if (!context.hasValue()) continue;
    if (pauseSignal_.paused.load()) {
      // Nothing is performed while paused; the queue keeps every request.
      pushRequest(context.value());
      continue;
    }
    try {
      emit performRequest(context.value(), manager);
    } catch (const std::exception& exception) {
      service_library::logCritical(
          "There was an unhanded exception while performing the request '{}' in the '{}' processor. {}",
          context.value().maskedUrl, name_, exception.what());
    }
  }
  // Qt destroys what this thread released with deleteLater when the thread ends.
  manager.reset();
  worker.ended.store(true);
}

void RequestQueueProcessor::onReplyReady(fundamentals::UniqueQtPtr<QNetworkReply>& holder,
                                         RequestContext context,
                                         fundamentals::Optional<std::string> eTagDbSuffix) {
  QNetworkReply* const reply = holder.get();
  bool reported = false;
  // A failure inside the reply's signals is kept and raised once the loops are done: exceptions must not
  // pass through Qt's event processing.
  std::exception_ptr finishFailure;
  try {
    connect(
        reply, &QNetworkReply::errorOccurred, this,
        [&](QNetworkReply::NetworkError error) {
          logReplyError(context, error, reply->errorString(), reply->url(), name_);
        },
        Qt::DirectConnection);
    connect(
        reply, &QNetworkReply::sslErrors, this,
        [&](const QList<QSslError>& errors) { logSslErrors(context, errors, name_); }, Qt::DirectConnection);
    connect(
        reply, &QNetworkReply::redirected, this,
        [&](const QUrl& url) { followRedirect(context, url, name_); }, Qt::DirectConnection);
    connect(
        reply, &QNetworkReply::finished, this,
        [&] {
          // Reported from here on, whatever the receivers of finishedReply do.
          reported = true;
          try {
            onReplyFinished(context, *reply, eTagDbSuffix);
          } catch (...) {
            finishFailure = std::current_exception();
          }
        },
        Qt::DirectConnection);

    // Made first: it gives the worker thread its event dispatcher, which the timer needs.
    QEventLoop loop;
    // The network layer's transfer time-out starts again with every byte, so a server that trickles
    // would hold the worker, and stop(), for ever: the reply is aborted once the processor stops or the
    // request is given up.
    QTimer watch;
    watch.setInterval(kAbortCheckInterval);
    connect(
        &watch, &QTimer::timeout, this,
        [&] {
          if (reply->isFinished() || (running_.load() && !isAbortedOrPaused(context.request))) return;
          watch.stop();
          context.replyAborted = true;
          reply->abort();
        },
        Qt::DirectConnection);
    watch.start();

    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit, Qt::DirectConnection);
    loop.exec();
    watch.stop();

    connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit, Qt::DirectConnection);
    holder.reset();
    loop.exec();

    if (finishFailure) std::rethrow_exception(finishFailure);
  } catch (const std::exception& exception) {
    // The handlers refer to this call's context: a reply left behind must not reach them any more.
    if (holder) QObject::disconnect(holder.get(), nullptr, this, nullptr);
    context.setError(exception, running_.load());
    if (!reported) emit finishedReply(context);
  }
}

void RequestQueueProcessor::onReplyFinished(RequestContext& context, QNetworkReply& reply,
                                            const fundamentals::Optional<std::string>& eTagDbSuffix) {
  const bool running = running_.load();
  try {
    const QByteArray body = downloader_->readReply(reply);
    fillResponse(context, body, reply, running);
    etags_caching::applyETag(context, reply, eTagDbSuffix);
  } catch (const std::exception& exception) {
    context.setError(exception, running);
  }
  emit finishedReply(context);
}

}  // namespace lum::http::internals
