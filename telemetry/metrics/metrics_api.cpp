#include "telemetry/metrics/metrics_api.h"

#include <Poco/JSON/Object.h>

#include <chrono>

#include "http/values/http_status_check.h"
#include "telemetry/metrics/event_request.h"
#include "telemetry/metrics/metric_event.h"
#include "telemetry/metrics/metric_event_type.h"

namespace lum::metrics {
namespace {

constexpr std::chrono::seconds kEventTimeout{15};

}  // namespace

MetricsApi::MetricsApi(const fundamentals::AbortSignal& abortSignal, http::RequestSender& sender,
                       std::string_view clientId)
    : ResponseFetcher(abortSignal, sender), clientId_(clientId) {}

void MetricsApi::sendLauncherSkippedEvent(const std::string& date, const std::string& uuid,
                                          const QString& gameId) {
  Poco::JSON::Object data;
  setGameId(data, gameId.toStdString());
  const EventFields fields =
      makeEventFields(std::string(toString(MetricEventType::LauncherSkipped)), date, uuid);
  http::HttpRequest request = buildEventRequest(clientId_, http::HttpRequest::AuthenticationMode::None,
                                                kEventTimeout, fields, {}, data, {}, {});
  http::synchronous_request::ensureNoContent(fetch(request));
}

}  // namespace lum::metrics
