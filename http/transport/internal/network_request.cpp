#include "http/transport/internal/network_request.h"

#include <Poco/Message.h>
#include <fmt/format.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <stdexcept>

#include "foundation/logging/http_traffic.h"
#include "foundation/logging/log.h"
#include "http/certificates/peer_host_check.h"
#include "http/transport/internal/http_date.h"

namespace lum::http::internals {
namespace {

constexpr int kMaximumRedirects = 10;

QNetworkRequest::Priority networkPriority(HttpRequest::Priority priority) {
  switch (priority) {
    case HttpRequest::Priority::Low: return QNetworkRequest::LowPriority;
    case HttpRequest::Priority::Medium: return QNetworkRequest::NormalPriority;
    case HttpRequest::Priority::High: return QNetworkRequest::HighPriority;
  }
  // A value without a text: the number is all there is to show.
  throw std::logic_error(fmt::format("Unsupported priority {}.", static_cast<std::int32_t>(priority)));
}

bool hasBody(HttpMethod method) {
  return method == HttpMethod::Post || method == HttpMethod::Put || method == HttpMethod::Delete;
}

bool isSendable(HttpMethod method) {
  return method == HttpMethod::Get || method == HttpMethod::Head || hasBody(method);
}

// A bearer header or a token parameter must not follow a redirect to another host, port or scheme, nor
// may a body: on a 307 or 308 the network layer repeats the method and the body there, and a form body
// may carry secrets of its own (a refresh token, a client secret).
bool redirectsOnlyWithinOrigin(const HttpRequest& request) {
  return request.headers.contains("Authorization") || request.query.contains("token") ||
         !request.content.isEmpty();
}

}  // namespace

void configureNetworkRequest(RequestContext& context, QNetworkRequest& networkRequest) {
  HttpRequest& request = context.request;
  networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              redirectsOnlyWithinOrigin(request) ? QNetworkRequest::SameOriginRedirectPolicy
                                                            : QNetworkRequest::NoLessSafeRedirectPolicy);
  networkRequest.setMaximumRedirectsAllowed(kMaximumRedirects);
  networkRequest.setTransferTimeout(request.transferTimeoutMilliseconds());
  networkRequest.setPriority(networkPriority(request.priority));
  if (hasBody(request.method)) {
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                             QByteArray("application/x-www-form-urlencoded"));
    networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, request.content.size());
  }
  if (!isSendable(request.method)) {
    throw std::logic_error(fmt::format("Unsupported http method {}", request.method));
  }
  request.headers.set("X-Send-Time", currentHttpDate());
  // In map order, so of several values of one name the last is sent.
  for (const auto& [name, value] : request.headers) {
    networkRequest.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  }
}

fundamentals::UniqueQtPtr<QNetworkReply> createReply(RequestContext& context,
                                                     QNetworkAccessManager& manager) {
  QNetworkRequest networkRequest(QUrl(QString::fromStdString(context.url), QUrl::TolerantMode));
  configureNetworkRequest(context, networkRequest);
  if (service_library::isHttpTrafficEnabled(Poco::Message::PRIO_INFORMATION)) {
    service_library::logChannelInformation("HttpTraffic", "{}", context.request);
  }
  const HttpRequest& request = context.request;
  QNetworkReply* reply = nullptr;
  switch (request.method) {
    case HttpMethod::Get: reply = manager.get(networkRequest); break;
    case HttpMethod::Head: reply = manager.head(networkRequest); break;
    case HttpMethod::Post: reply = manager.post(networkRequest, request.content); break;
    case HttpMethod::Put: reply = manager.put(networkRequest, request.content); break;
    case HttpMethod::Delete:
      // deleteResource sends no body, which would leave the server waiting for the announced length.
      reply = request.content.isEmpty() ? manager.deleteResource(networkRequest)
                                        : manager.sendCustomRequest(networkRequest, "DELETE", request.content);
      break;
    case HttpMethod::Unknown: break;  // refused by configureNetworkRequest
  }
  reply->setParent(nullptr);
  requireHostInSubjectAltNames(*reply);
  return fundamentals::UniqueQtPtr<QNetworkReply>(reply);
}

}  // namespace lum::http::internals
