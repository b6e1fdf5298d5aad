#pragma once

#include <QByteArray>

#include "http/values/http_response.h"
#include "http/values/request_context.h"

class QNetworkReply;

namespace lum::http::internals {

// Turns a finished reply into the context's response: its status and, only with a status, `body`; the
// listener error type of a network or proxy error (errors that come with an HTTP status are left to the
// listener to judge), a server problem for a reply refused for its certificate; every raw header in the
// reply's order. Dumps the response on "HttpTraffic" when
// that channel is enabled. `processorRunning` is the processor's running flag when the reply finished.
void fillResponse(RequestContext& context, const QByteArray& body, const QNetworkReply& reply,
                  bool processorRunning);

// Logs the body of a JSON response, sensitive members masked, on "HttpTraffic" at debug level, when that
// level is enabled.
void logResponseBody(const HttpResponse& response);

}  // namespace lum::http::internals
