#include "telemetry/executor/operation_executor.h"

#include <Poco/UUIDGenerator.h>

#include "foundation/logging/log.h"
#include "telemetry/executor/internal/operation_executor_channel.h"

namespace lum::scheduling {
namespace {

using internals::kOperationExecutorChannel;

constexpr std::chrono::milliseconds kDefaultPollWait{5};
// How long shutdown lets each aborted operation finish before discarding it.
constexpr std::chrono::milliseconds kShutdownPollWait{5000};

// Set for the length of a pass, also when an exception from a callback passes through.
class ProcessingFlag {
 public:
  explicit ProcessingFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~ProcessingFlag() { flag_ = false; }
  ProcessingFlag(const ProcessingFlag&) = delete;
  ProcessingFlag& operator=(const ProcessingFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace

OperationExecutor::OperationExecutor(std::uint8_t maxRunning, std::string name)
    : maxRunning_(maxRunning), name_(std::move(name)) {}

OperationExecutor::~OperationExecutor() {
  if (!shuttingDown_.load()) shutdown();
}

Poco::UUID OperationExecutor::newOperationId() {
  return Poco::UUIDGenerator::defaultGenerator().createRandom();
}

void OperationExecutor::logDropped(const std::string& description) const {
  service_library::logChannelInformation(kOperationExecutorChannel,
                                         "The executor '{}' dropped '{}' because it's shutting down.", name_,
                                         description);
}

Poco::UUID OperationExecutor::accept(std::unique_ptr<BasicOperation> operation) {
  std::lock_guard lock(mutex_);
  // Checked again under the lock: a shutdown that began after the first check has already emptied the
  // containers and would never abort or poll an operation accepted now.
  if (shuttingDown_.load()) {
    logDropped(operation->description());
    return Poco::UUID::null();
  }
  const auto id = operation->id();
  if (!pending_.empty() || running_.size() >= maxRunning_) {
    service_library::logChannelDebug(kOperationExecutorChannel,
                                     "The executor '{}' is postponing operation '{}' ({}). "
                                     "Currently {} pending.",
                                     name_, operation->description(), id.toString(), pending_.size());
    pending_.push_back(std::move(operation));
    return id;
  }
  service_library::logChannelDebug(kOperationExecutorChannel,
                                   "The executor '{}' is immediately starting operation '{}' ({}).", name_,
                                   operation->description(), id.toString());
  // An operation that cannot be launched records why; the next pass reports it and removes it.
  operation->start();
  running_.emplace(id, std::move(operation));
  return id;
}

void OperationExecutor::processOperations(fundamentals::Optional<std::chrono::milliseconds> wait) {
  // Released on every way out, also when an exception from a body or a callback passes through.
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  // A callback that calls in again would remove the operation whose callback is still running.
  if (processing_) return;
  const ProcessingFlag flag(processing_);
  const auto pollWait = wait.valueOr(kDefaultPollWait);
  for (const auto& [id, operation] : running_) operation->poll(pollWait);
  std::erase_if(running_, [](const auto& entry) { return entry.second->isFinished(); });
  startPostponedOperations();
}

void OperationExecutor::startPostponedOperations() {
  while (running_.size() < maxRunning_ && !pending_.empty()) {
    auto& next = pending_.front();
    const auto id = next->id();
    service_library::logChannelDebug(
        kOperationExecutorChannel,
        "The executor '{}' is starting postponed operation '{}' ({}). There remain {} pending operations.",
        name_, next->description(), id.toString(), pending_.size() - 1);
    std::unique_ptr<BasicOperation> operation = std::move(next);
    pending_.pop_front();
    // One that cannot be launched is reported and removed by the next pass, so the queue moves on.
    operation->start();
    running_.emplace(id, std::move(operation));
  }
}

bool OperationExecutor::isIdle() const {
  std::lock_guard lock(mutex_);
  return running_.empty() && pending_.empty();
}

void OperationExecutor::shutdown() {
  std::lock_guard lock(mutex_);
  shuttingDown_.store(true);
  // The signal is aborted before the poll, so no callback runs even when a body finishes in time.
  for (const auto& [id, operation] : running_) {
    operation->abort(fundamentals::AbortReason::ClientShutdown);
    operation->poll(kShutdownPollWait);
  }
  // Destroying a running operation waits for its body to return.
  running_.clear();
  pending_.clear();
}

}  // namespace lum::scheduling
