#include "telemetry/metrics/event_request.h"

#include <fmt/format.h>

#include <QString>
#include <QUrl>

#include "foundation/environment/service_hosts.h"
#include "foundation/strings/json_to_string.h"
#include "http/values/http_enums.h"

namespace lum::metrics {

http::HttpRequest buildEventRequest(std::string_view clientId, http::HttpRequest::AuthenticationMode mode,
                                    std::chrono::seconds timeout, const EventFields& fields,
                                    const fundamentals::Optional<http::HeaderMap>& headers,
                                    const fundamentals::Optional<Poco::JSON::Object>& data,
                                    const fundamentals::Optional<EventFields>& meta,
                                    const fundamentals::Optional<Poco::JSON::Object>& campaign) {
  Poco::JSON::Object event = toJsonObject(fields);
  if (data.hasValue()) setData(event, data.value());
  if (meta.hasValue() || campaign.hasValue()) {
    Poco::JSON::Object metaObject = meta.hasValue() ? toJsonObject(meta.value()) : Poco::JSON::Object();
    if (campaign.hasValue()) metaObject.set("campaign", campaign.value());
    event.set("meta", metaObject);
  }
  return makeEventRequest(clientId, mode, timeout, headers, event);
}

http::HttpRequest makeEventRequest(std::string_view clientId, http::HttpRequest::AuthenticationMode mode,
                                   std::chrono::seconds timeout,
                                   const fundamentals::Optional<http::HeaderMap>& headers,
                                   const Poco::JSON::Object& event) {
  http::HttpRequest request(mode, http::HttpRequest::Priority::High);
  request.headers.add("Content-Type", "application/json");
  if (headers.hasValue()) {
    for (const auto& [name, value] : headers.value()) request.headers.add(name, value);
  }
  request.content = QByteArray::fromStdString(json::toString(event));
  request.url = internals::collectorUrl(environment::globalServiceHosts().getMetricsHost(false));
  request.method = http::HttpMethod::Post;
  request.path = QString::fromStdString(fmt::format("clients/{}/events", clientId));
  request.timeout = timeout.count();
  request.version = http::HttpVersion::Http11;
  return request;
}

namespace internals {

http::Url collectorUrl(const std::string& host) {
  return http::parseUrl(QUrl(QString::fromStdString("https://" + host), QUrl::StrictMode)).url;
}

}  // namespace internals

}  // namespace lum::metrics
