#include "http/transport/internal/reply_handlers.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "foundation/logging/log.h"
#include "http/values/url.h"

namespace lum::http::internals {
namespace {

constexpr const char* kHttpTraffic = "HttpTraffic";
constexpr std::string_view kSslErrorSeparator = "', '";

std::string sslErrorCodes(const QList<QSslError>& errors) {
  std::string text;
  for (const QSslError& error : errors) {
    if (!text.empty()) text += kSslErrorSeparator;
    text += std::to_string(static_cast<int>(error.error()));
  }
  return text;
}

std::string sslErrorDetails(const QList<QSslError>& errors) {
  std::string text;
  for (const QSslError& error : errors) {
    if (!text.empty()) text += kSslErrorSeparator;
    text += fmt::format("{} ({})", static_cast<int>(error.error()), error.errorString().toStdString());
  }
  return text;
}

// The network layer writes the URL in its texts in one of these forms.
std::string withMaskedUrl(QString text, const QUrl& replyUrl, const RequestContext& context) {
  std::vector<QString> forms{replyUrl.toString(), replyUrl.toString(QUrl::FullyEncoded),
                             replyUrl.toDisplayString(), QString::fromStdString(context.url)};
  // The longest first, so that no form is replaced inside a longer one.
  std::sort(forms.begin(), forms.end(),
            [](const QString& left, const QString& right) { return left.size() > right.size(); });
  const QString masked = QString::fromStdString(context.maskedUrl);
  for (const QString& form : forms) {
    if (!form.isEmpty()) text.replace(form, masked);
  }
  return text.toStdString();
}

}  // namespace

void logReplyError(const RequestContext& context, QNetworkReply::NetworkError error, const QString& details,
                   const QUrl& replyUrl, std::string_view processorName) {
  service_library::logError(
      "Request URL '{}', reply ID {} had an error, Qt error code {} in the '{}' processor.",
      context.maskedUrl, context.request.id, static_cast<int>(error), processorName);
  service_library::logChannelInformation(kHttpTraffic,
                                         "Additional details about error code from reply with ID {}: {}",
                                         context.request.id, withMaskedUrl(details, replyUrl, context));
}

void logSslErrors(const RequestContext& context, const QList<QSslError>& errors,
                  std::string_view processorName) {
  service_library::logError("Reply ID {} had an SSL error, Qt SSL error codes '{}' in the '{}' processor.",
                            context.request.id, sslErrorCodes(errors), processorName);
  service_library::logChannelInformation(kHttpTraffic,
                                         "Additional details about SSL error codes from reply with ID {}: {}",
                                         context.request.id, sslErrorDetails(errors));
}

void followRedirect(RequestContext& context, const QUrl& target, std::string_view processorName) {
  ParsedUrl parsed;
  try {
    parsed = parseUrl(target);
  } catch (const std::exception&) {
    // Runs inside the network layer's signal, so nothing may escape. The error's text holds the URL in
    // clear, which may carry secrets: it is not logged.
    service_library::logError(
        "Reply ID {} is redirected to a URL that cannot be taken apart in the '{}' processor; it keeps '{}'.",
        context.request.id, processorName, context.maskedUrl);
    return;
  }
  service_library::logInformation("Reply ID {} is redirected to new url '{:o}' in the '{}' processor.",
                                  context.request.id, parsed, processorName);
  context.request.url = std::move(parsed.url);
  context.request.path = std::move(parsed.path);
  context.request.query = std::move(parsed.query);
  context.updateUrlTexts();
}

}  // namespace lum::http::internals
