#include "http/transport/internal/reply_response.h"

#include <Poco/Message.h>

#include <QNetworkReply>
#include <string>

#include "foundation/logging/http_traffic.h"
#include "foundation/logging/log.h"
#include "foundation/strings/case_insensitive.h"
#include "http/certificates/peer_host_check.h"
#include "http/transport/internal/listener_error_type.h"
#include "http/values/http_status_code.h"

namespace lum::http::internals {
namespace {

constexpr const char* kHttpTraffic = "HttpTraffic";

// Network and proxy errors; from 200 on the errors come with an HTTP status.
bool isNetworkOrProxyError(QNetworkReply::NetworkError error) {
  const int number = static_cast<int>(error);
  return number >= 1 && number <= 199;
}

bool isJsonContentType(const std::string& name, const std::string& value) {
  return fundamentals::equalsIgnoreCase(name, "Content-Type") &&
         fundamentals::startsWithIgnoreCase(value, "application/json");
}

}  // namespace

void fillResponse(RequestContext& context, const QByteArray& body, const QNetworkReply& reply,
                  bool processorRunning) {
  const fundamentals::Optional<HttpStatusCode> status = statusCodeOf(reply);
  if (status.hasValue()) {
    context.response.content = body;
    context.response.statusCode = status;
  }
  if (refusedForItsCertificate(reply)) {
    // Not retried, like a failed handshake.
    context.error = determineListenerErrorType(QNetworkReply::SslHandshakeFailedError, processorRunning);
  } else if (isNetworkOrProxyError(reply.error())) {
    // The network layer ends an expired transfer time-out by cancelling the reply, as it does an abort;
    // only the aborts this program made are breaks, the others are time-outs and may be retried.
    context.error = reply.error() == QNetworkReply::OperationCanceledError && !context.replyAborted
                        ? ResponseListener::ErrorType::Timeout
                        : determineListenerErrorType(reply.error(), processorRunning);
  }
  for (const auto& [name, value] : reply.rawHeaderPairs()) {
    context.addResponseHeader(name.toStdString(), value.toStdString());
  }
  if (service_library::isHttpTrafficEnabled(Poco::Message::PRIO_INFORMATION)) {
    service_library::logChannelInformation(kHttpTraffic, "Reply:\n{}", context.response);
  }
  logResponseBody(context.response);
}

void logResponseBody(const HttpResponse& response) {
  if (!service_library::isHttpTrafficEnabled(Poco::Message::PRIO_DEBUG)) return;
  for (const auto& [name, value] : response.headers) {
    if (!isJsonContentType(name, value)) continue;
    // Masked as the JSON this header announces, whatever content type comes first.
    HttpMessage json;
    json.headers.add(name, value);
    json.content = response.content;
    const std::string body = json.content.isEmpty() ? std::string("[EMPTY]") : json.maskedContent();
    service_library::logChannelDebug(kHttpTraffic, "[HTTP RESPONSE BODY][ID {}]\n{}", response.requestId,
                                     body);
    return;
  }
}

}  // namespace lum::http::internals
