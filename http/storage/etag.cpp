/*
 * Builds ETag records, keyed by a digest of the URL, and describes them for messages. Both public
 * ways of making one end in the same private constructor.
 */
#include "http/storage/etag.h"

#include <fmt/format.h>

#include <QCryptographicHash>
#include <utility>

namespace lum::etags_caching {
namespace {

// The digest has 16 bytes, so the text has 32 characters.
std::string md5Hex(const std::string& text) {
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

}  // namespace

ETag::ETag(const std::string& requestUrl, std::string eTagValue, QByteArray responseBody,
           TimePoint requestTime)
    : ETag(UrlHash{md5Hex(requestUrl)}, std::move(eTagValue), std::move(responseBody), requestTime) {}

// The UrlHash wrapper keeps this overload apart from the URL constructor; with two plain strings,
// a ready digest would be hashed again.
ETag::ETag(UrlHash hash, std::string eTagValue, QByteArray responseBody, TimePoint requestTime)
    : requestUrlHash(std::move(hash.value)),
      eTag(std::move(eTagValue)),
      response(std::move(responseBody)),
      requestedAt(requestTime) {}

ETag ETag::fromUrlHash(std::string hash, std::string eTagValue, QByteArray responseBody,
                       TimePoint requestTime) {
  return ETag(UrlHash{std::move(hash)}, std::move(eTagValue), std::move(responseBody), requestTime);
}

std::string ETag::describe() const {
  // The size is that of the uncompressed body held in memory.
  return fmt::format("URL hash={}, ETag={}, response size={}", requestUrlHash, eTag, response.size());
}

}  // namespace lum::etags_caching
