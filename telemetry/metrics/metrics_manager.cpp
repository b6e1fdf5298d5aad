#include "telemetry/metrics/metrics_manager.h"

#include <fmt/format.h>

#include <exception>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "foundation/logging/log.h"
#include "foundation/strings/iso_time.h"
#include "foundation/strings/uuid.h"
#include "telemetry/metrics/client_credentials.h"
#include "telemetry/metrics/metric_event_type.h"
#include "telemetry/metrics/metrics_api.h"

namespace lum::launcher_metrics {

MetricsManager::MetricsManager(std::string instanceId, http::AuthenticatedRequestSender& client,
                               std::string visitId)
    : executor_(1, "MetricsManager request executor"),
      client_(client),
      instanceId_(std::move(instanceId)),
      visitId_(std::move(visitId)) {
  client_.addHeadersProvider(metricsHeadersProvider());
}

MetricsManager::~MetricsManager() {
  // First, while every member is still there: what is still being sent is aborted and waited for.
  executor_.shutdown();
}

void MetricsManager::onLauncherSkipped(const environment::LumGameId& gameId) {
  // The body runs on a task thread; the executor, destroyed last, waits for it, so the client is still
  // there.
  http::AuthenticatedRequestSender& client = client_;
  sendMetrics(
      [&client, gameId](const fundamentals::AbortSignal& signal) {
        metrics::MetricsApi api(signal, client, metrics::configuredClientId());
        api.sendLauncherSkippedEvent(fundamentals::currentTimeIso(),
                                     fundamentals::createUuidString().toStdString(), gameId.value());
      },
      std::string(metrics::toString(metrics::MetricEventType::LauncherSkipped)), {});
}

http::HeadersProvider MetricsManager::metricsHeadersProvider() const {
  // Called on the sender's threads for as long as the client lives, so it keeps copies of its own.
  return [instanceId = instanceId_, visitId = visitId_] {
    return std::unordered_map<std::string, std::string>{{"X-Instance", instanceId}, {"X-Visit", visitId}};
  };
}

void MetricsManager::sendMetrics(MetricsOperation operation, std::string name,
                                 CompletionCallback onCompleted) {
  std::string description = fmt::format("Sending '{}' launcher metrics to backend", name);
  executor_.execute<void*>(
      std::move(description),
      [operation = std::move(operation)](const fundamentals::AbortSignal& signal) -> void* {
        operation(signal);
        return nullptr;
      },
      [name, onCompleted](void*&&) {
        service_library::logDebug("Successfully uploaded '{}' launcher metrics to backend.", name);
        if (onCompleted) onCompleted(true);
      },
      [name, onCompleted](const std::exception& error) {
        service_library::logError("Failed to upload '{}' launcher metrics to backend. {}", name,
                                  error.what());
        if (onCompleted) onCompleted(false);
      });
}

}  // namespace lum::launcher_metrics
