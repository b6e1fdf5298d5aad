#pragma once

#include "http/values/qt_object_ptr.h"
#include "http/values/request_context.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace lum::http::internals {

// Redirects that are no less safe (at most 10), and only within the origin for a request that carries
// authorisation or a body, the request's time-out and priority, the form content
// type and length for requests with a body, and every header of the request, which first gets
// "X-Send-Time": a header the request names itself replaces the one set here. Throws std::logic_error for
// a priority or a method that cannot be sent.
void configureNetworkRequest(RequestContext& context, QNetworkRequest& networkRequest);

// Starts the request on `manager`; the reply has no parent and is released with deleteLater. It is
// aborted before it is sent to a server whose certificate names the host only outside its subject
// alternative names.
fundamentals::UniqueQtPtr<QNetworkReply> createReply(RequestContext& context, QNetworkAccessManager& manager);

}  // namespace lum::http::internals
