#pragma once

#include <functional>
#include <string>

#include "foundation/environment/lum_identifiers.h"
#include "foundation/fundamentals/abort_signal.h"
#include "http/clients/authenticated_request_sender.h"
#include "http/values/request_sender.h"
#include "telemetry/executor/operation_executor.h"

namespace lum::launcher_metrics {

// Turns launcher events into metric events that are posted to the collector off the caller's thread, one
// after another, through its executor and the given client. The owner drives the executor
// (processOperations until isIdle); the outcome of each event is logged inside processOperations.
class MetricsManager {
 public:
  // From now on every request sent through `client` carries "X-Instance" and "X-Visit". The client must
  // outlive the manager.
  MetricsManager(std::string instanceId, http::AuthenticatedRequestSender& client, std::string visitId);
  // Aborts and discards what is still queued or being sent, without logging an outcome.
  ~MetricsManager();

  MetricsManager(const MetricsManager&) = delete;
  MetricsManager& operator=(const MetricsManager&) = delete;

  // Posts a "launcher_skipped" event for the game.
  void onLauncherSkipped(const environment::LumGameId& gameId);

  scheduling::OperationExecutor& executor() noexcept { return executor_; }

 private:
  using MetricsOperation = std::function<void(const fundamentals::AbortSignal&)>;
  // Told whether the event was posted; may be empty.
  using CompletionCallback = std::function<void(bool)>;

  http::HeadersProvider metricsHeadersProvider() const;
  void sendMetrics(MetricsOperation operation, std::string name, CompletionCallback onCompleted);

  scheduling::OperationExecutor executor_;
  http::AuthenticatedRequestSender& client_;
  const std::string instanceId_;
  const std::string visitId_;
};

}  // namespace lum::launcher_metrics
