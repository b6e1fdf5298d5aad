#pragma once

#include <QList>
#include <QNetworkReply>
#include <QSslError>
#include <QString>
#include <QUrl>
#include <string_view>

#include "http/values/request_context.h"

// What the request queue processor does, on the worker thread, when a reply it waits for reports an
// error, SSL errors or a redirect. `processorName` names the processor in the log lines.
namespace lum::http::internals {

// `details` is the reply's error text; where it quotes the reply's URL, `replyUrl`, which may carry
// secrets in its query, the context's masked URL is written instead.
void logReplyError(const RequestContext& context, QNetworkReply::NetworkError error, const QString& details,
                   const QUrl& replyUrl, std::string_view processorName);

// The errors are not ignored, so the reply goes on to fail with SslHandshakeFailedError.
void logSslErrors(const RequestContext& context, const QList<QSslError>& errors,
                  std::string_view processorName);

// Points the context's request and URL texts at the new URL; the ETag record keeps the hash of the first
// URL. A target that cannot be taken apart is logged and leaves the context as it was.
void followRedirect(RequestContext& context, const QUrl& target, std::string_view processorName);

}  // namespace lum::http::internals
