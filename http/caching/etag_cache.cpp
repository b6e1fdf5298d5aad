/*
 * Answers repeated GET requests from bodies kept in a local database and confirmed by the server
 * through ETags. Before sending, retrieveETag reads the stored tag and body into an entry that
 * travels in the request context. Once the response has been filled, applyETag hands that entry to
 * storeETag, which writes a new tag and body or reports that a 304 is to be answered from the
 * entry. That entry, not a second lookup, supplies the body. usesCache guards both steps, so they
 * follow one rule.
 */
#include "http/caching/etag_cache.h"

#include <fmt/format.h>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <exception>
#include <string_view>

#include "foundation/logging/log.h"
#include "foundation/strings/case_insensitive.h"
#include "http/storage/database_errors.h"
#include "http/storage/database_stream.h"
#include "http/storage/etags_db.h"
#include "http/values/http_enums.h"
#include "http/values/http_status_code.h"

namespace lum::etags_caching {
namespace {

using http::internals::RequestContext;
using sql_fundamentals::DatabaseStream;

constexpr const char* kHttpTrafficChannel = "HttpTraffic";

constexpr std::string_view kAuthorizationHeader = "Authorization";
constexpr std::string_view kTokenParameter = "token";

// The cache lives in the all-users folder and is keyed by the URL alone: a body sent to one user must never
// be served to another.
bool carriesAuthorisation(const http::HttpRequest& request) {
  if (request.authenticationMode != http::HttpRequest::AuthenticationMode::None) return true;
  if (request.headers.contains(kAuthorizationHeader)) return true;
  // Query names are held percent-encoded.
  return std::any_of(request.query.begin(), request.query.end(), [](const auto& parameter) {
    // Decoding comes first, or an escaped spelling would not be recognised: "%54oken" becomes
    // "Token", which equals "token" once case is ignored.
    const QByteArray name = QByteArray::fromPercentEncoding(QByteArray::fromStdString(parameter.first));
    return fundamentals::equalsIgnoreCase(name.toStdString(), kTokenParameter);
  });
}

// An empty suffix still counts as one, because just hasValue is asked; an Optional without a value
// keeps the client out. The switched-off state is read anew on each call that gets this far, so an
// open that fails during the lookup can also keep the later store away from the database.
bool usesCache(const RequestContext& context, const fundamentals::Optional<std::string>& suffix) {
  return suffix.hasValue() && context.request.method == http::HttpMethod::Get && context.request.useETags &&
         !carriesAuthorisation(context.request) && !areETagsDatabasesSwitchedOff();
}

bool isNotModified(const http::HttpResponse& response) {
  return response.statusCode.hasValue() && response.statusCode.value() == http::HttpStatusCode::NotModified;
}

void answerFromCache(http::HttpResponse& response, const ETag& entry) {
  response.content = entry.response;
  response.statusCode = http::HttpStatusCode::Ok;
}

// A 304 to a request that sent a tag is answered from the entry read before sending, whatever became of
// its timestamp update. True when it was.
bool answeredFromEntry(http::HttpResponse& response, const ETag& entry) {
  // Without a sent tag there is no stored body to give out, and answering would turn the 304 into
  // a 200 with an empty body.
  if (!isNotModified(response) || entry.eTag.empty()) return false;
  answerFromCache(response, entry);
  return true;
}

// Whether the body came to its end: a reply broken off by the network, or shorter than the length it
// announced, would later be served as complete. An encoded body is decompressed by the network layer, so
// its announced length counts other bytes.
bool isWhole(const QNetworkReply& reply, const http::HttpResponse& response) {
  if (reply.error() != QNetworkReply::NoError) return false;
  const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed();
  // "identity" means no encoding, so the length check below still applies to it, while a gzip
  // reply that announced 1000 bytes passes with a body of any size.
  if (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0) return true;
  const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
  // A missing length counts as whole. With 1000 bytes announced, a body of 10 is refused; with 10
  // announced, it passes.
  return !announced.isValid() || response.content.size() >= announced.toLongLong();
}

}  // namespace

ETag retrieveETag(const std::string& url, const std::string& maskedUrl, const RequestContext& context,
                  const fundamentals::Optional<std::string>& suffix) {
  // The entry starts with the URL's hash but no tag or body. It goes back in this state when
  // nothing is looked up or found, and storeETag later needs the hash to file the new answer.
  ETag entry(url, {}, {}, std::chrono::system_clock::now());
  if (!usesCache(context, suffix)) return entry;
  try {
    // The session name turns up in log lines, so it is built from the masked URL and not from the
    // real one.
    ETagsDb database("HttpClient::onPerformRequest Retrieve ETag for " + maskedUrl, suffix);
    if (DatabaseStream::exists(database.session(), entry)) {
      DatabaseStream::retrieve(database.session(), entry);
      service_library::logChannelInformation(
          kHttpTrafficChannel, "Found ETag '{eTag}' for request '{url}' (hash={hash}).",
          fmt::arg("eTag", entry.eTag), fmt::arg("url", maskedUrl), fmt::arg("hash", entry.requestUrlHash));
    } else {
      service_library::logChannelInformation(
          kHttpTrafficChannel, "Request '{url}' (hash={hash}) has no ETag stored. Proceeding without it.",
          fmt::arg("url", maskedUrl), fmt::arg("hash", entry.requestUrlHash));
    }
  } catch (const std::exception& error) {
    service_library::logError(
        "Failed to retrieve ETag for request '{url}' (hash={hash}): {error}. Proceeding without ETag.",
        fmt::arg("url", maskedUrl), fmt::arg("hash", entry.requestUrlHash), fmt::arg("error", error.what()));
  }
  return entry;
}

bool storeETag(const RequestContext& context, const ETag& entry, const std::string& maskedUrl,
               const fundamentals::Optional<std::string>& suffix) {
  if (!usesCache(context, suffix)) return false;
  const http::HttpResponse& response = context.response;
  if (!response.statusCode.hasValue()) return false;
  const auto status = response.statusCode.value();
  const auto requestId = context.request.id;

  if (status == http::HttpStatusCode::NotModified) {
    if (entry.eTag.empty()) {
      service_library::logWarning(
          "Received HTTP 304 (Not Modified) without sending an ETag for request [{requestId}] '{url}'.",
          fmt::arg("requestId", requestId), fmt::arg("url", maskedUrl));
      return false;
    }
    // If opening or storing throws, true is never returned; the handlers in applyETag then answer
    // the 304 from the same entry.
    ETagsDb database("Update ETag Timestamp for " + maskedUrl, suffix);
    ETag refreshed(entry);
    refreshed.requestedAt = std::chrono::system_clock::now();
    DatabaseStream::store(database.session(), refreshed);
    return true;
  }

  if (status == http::HttpStatusCode::Ok || status == http::HttpStatusCode::Accepted) {
    std::string tag = response.eTagValue();
    if (tag.empty()) {
      service_library::logChannelInformation(kHttpTrafficChannel,
                                             "Received no ETag for request [{requestId}] '{url}'.",
                                             fmt::arg("requestId", requestId), fmt::arg("url", maskedUrl));
      return false;
    }
    // The row is filed under the hash from the lookup, so the next retrieveETag for the same URL
    // finds it. The tag is moved away here, which is why the log call below reads fresh.eTag.
    const ETag fresh = ETag::fromUrlHash(entry.requestUrlHash, std::move(tag), response.content,
                                         std::chrono::system_clock::now());
    service_library::logChannelInformation(
        kHttpTrafficChannel, "Storing ETag '{eTag}' for request [{requestId}] '{url}' ({hash}).",
        fmt::arg("eTag", fresh.eTag), fmt::arg("requestId", requestId), fmt::arg("url", maskedUrl),
        fmt::arg("hash", fresh.requestUrlHash));
    ETagsDb database("HttpClient::performRequest Store ETag for " + maskedUrl, suffix);
    DatabaseStream::store(database.session(), fresh);
  }
  // Reached after storing a 200 or 202 and for other statuses such as 201 or 404: the response
  // already holds the body to pass on, so nothing is replaced.
  return false;
}

void applyETag(RequestContext& context, const QNetworkReply& reply,
               const fundamentals::Optional<std::string>& suffix) {
  // The context must already hold an entry, even for a request that takes no part in the cache,
  // because value is called before usesCache. The reference points into the context, of which just
  // the response is changed below.
  const ETag& entry = context.eTag.value();
  // usesCache comes first so that requests outside the cache log no refusal. A 304 is exempt: it
  // has no body, yet may announce the length of the full one, and would look cut short.
  if (usesCache(context, suffix) && !isNotModified(context.response) && !isWhole(reply, context.response)) {
    service_library::logChannelInformation(
        kHttpTrafficChannel, "Not caching the reply to request [{}] '{}': its body did not arrive whole.",
        context.request.id, context.maskedUrl);
    return;
  }
  try {
    if (storeETag(context, entry, context.maskedUrl, suffix)) answerFromCache(context.response, entry);
  } catch (const sql_fundamentals::GeneralDatabaseError& error) {
    service_library::logWarning(
        "Can't store eTag to database during performRequest. Database access failed. {}", error.what());
    answeredFromEntry(context.response, entry);
  } catch (const std::exception& error) {
    // The cache only ever saves a download: whatever fails in it, the reply stands as the server sent it,
    // or, for a 304, as the entry read before sending holds it.
    if (answeredFromEntry(context.response, entry)) {
      service_library::logWarning(
          "The ETag cache failed for request [{}] '{}'; the 304 is answered from the entry read before "
          "sending. {}",
          context.request.id, context.maskedUrl, error.what());
    } else {
      service_library::logWarning(
          "The ETag cache failed for request [{}] '{}'; the response is passed on as received. {}",
          context.request.id, context.maskedUrl, error.what());
    }
  }
}

void vacuumETagsDatabase(const fundamentals::Optional<std::string>& suffix) {
  if (areETagsDatabasesSwitchedOff()) return;
  service_library::logInformation("Vacuuming the ETags database.");
  try {
    ETagsDb database("Vacuum at shutdown", suffix);
    auto& session = database.session();
    // SQLite refuses VACUUM inside a transaction, so one that the session holds open has to be
    // committed first.
    if (session.isTransaction()) session.commit();
    session.vacuum();
  } catch (const std::exception& error) {
    service_library::logError("Error while vacuuming the ETags database. {}", error.what());
  }
}

}  // namespace lum::etags_caching
