#pragma once

#include <Poco/JSON/Object.h>

#include <chrono>
#include <string>
#include <string_view>

#include "foundation/fundamentals/optional.h"
#include "http/values/header_map.h"
#include "http/values/http_request.h"
#include "http/values/url.h"
#include "telemetry/metrics/metric_event.h"

// The HTTP request that posts a metric event to the collector of the current environment.
namespace lum::metrics {

// The event object from its fields, with "data" when given and "meta" (the pairs and, when given,
// "campaign") when either is given; then makeEventRequest.
http::HttpRequest buildEventRequest(std::string_view clientId, http::HttpRequest::AuthenticationMode mode,
                                    std::chrono::seconds timeout, const EventFields& fields,
                                    const fundamentals::Optional<http::HeaderMap>& headers,
                                    const fundamentals::Optional<Poco::JSON::Object>& data,
                                    const fundamentals::Optional<EventFields>& meta,
                                    const fundamentals::Optional<Poco::JSON::Object>& campaign);

// A high-priority POST of the compact event object to "clients/<client identifier>/events" on the
// collector's host, as "application/json" followed by the given headers. Throws http::UriError when the
// build configured no host for the current environment, so nothing is sent then.
http::HttpRequest makeEventRequest(std::string_view clientId, http::HttpRequest::AuthenticationMode mode,
                                   std::chrono::seconds timeout,
                                   const fundamentals::Optional<http::HeaderMap>& headers,
                                   const Poco::JSON::Object& event);

namespace internals {

// The collector's address from its configured "host" or "host:port": https, on port 443 unless the text
// names another. Throws http::UriError for an empty or malformed host.
http::Url collectorUrl(const std::string& host);

}  // namespace internals

}  // namespace lum::metrics
