#pragma once

#include <string>

#include "foundation/fundamentals/optional.h"
#include "http/storage/etag.h"
#include "http/values/request_context.h"

class QNetworkReply;

// The ETag cache as the HTTP client uses it. Only GET requests with `useETags` of a client that has a
// database suffix take part, and none that carries authorisation (an "Authorization" header, a "token"
// parameter or an authentication mode); for every other request, and for all of them once the database
// failed to open, these operations never open the database.
namespace lum::etags_caching {

// Before sending: the stored entry of `url` (tag and body), or an entry with an empty tag when none is
// stored or the lookup fails; a failed lookup never fails the request.
ETag retrieveETag(const std::string& url, const std::string& maskedUrl,
                  const http::internals::RequestContext& context,
                  const fundamentals::Optional<std::string>& suffix);

// After the response has been filled: stores the tag and body of a 200 or 202 answer that carries an "ETag",
// and keeps the entry of a 304 answer to a request that sent a tag. True when the response is to be answered
// from `entry`. Throws what the database or compression throws.
bool storeETag(const http::internals::RequestContext& context, const ETag& entry,
               const std::string& maskedUrl, const fundamentals::Optional<std::string>& suffix);

// storeETag for the context's own entry; a 304 it answers from the cache becomes a 200 with the stored body
// (and the 304's headers). A reply that ended with a network error, or without content encoding and with a
// body shorter than its "Content-Length", is not stored. Failures are logged; a 304 is still answered from
// the entry read before sending, and any other response is left as received. Never throws a standard
// exception. The response has already been filled from the reply.
void applyETag(http::internals::RequestContext& context, const QNetworkReply& reply,
               const fundamentals::Optional<std::string>& suffix);

// At a client's shutdown: compacts the database file. Logs its failures and never throws.
void vacuumETagsDatabase(const fundamentals::Optional<std::string>& suffix);

}  // namespace lum::etags_caching
