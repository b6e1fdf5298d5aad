/*
 * Builds the ETag record: the URL is reduced to its 32-character hexadecimal MD5 digest, while the
 * tag and the body are moved in from the by-value parameters.
 */
#include "http/etag.h"

#include <QCryptographicHash>
#include <utility>

namespace lum::etags_caching {

ETag::ETag(const std::string& requestUrl, std::string eTagValue, QByteArray responseBody,
           std::chrono::system_clock::time_point requestTime)
    : requestUrlHash(QCryptographicHash::hash(QByteArray::fromStdString(requestUrl), QCryptographicHash::Md5)
                         .toHex()
                         .toStdString()),
      eTag(std::move(eTagValue)),
      response(std::move(responseBody)),
      requestedAt(requestTime) {}

}  // namespace lum::etags_caching
