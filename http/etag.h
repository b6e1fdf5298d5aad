#pragma once

#include <QByteArray>
#include <chrono>
#include <string>

namespace lum::etags_caching {

// The ETag cache's record of one request URL: the entity tag a server sent and the body it came with.
class ETag {
 public:
  // Keeps the MD5 digest of the URL text, in lower-case hexadecimal, instead of the URL.
  ETag(const std::string& requestUrl, std::string eTag, QByteArray response,
       std::chrono::system_clock::time_point requestedAt);

  // The time of the request is not compared.
  friend bool operator==(const ETag& a, const ETag& b) {
    return a.requestUrlHash == b.requestUrlHash && a.eTag == b.eTag && a.response == b.response;
  }

  std::string requestUrlHash;
  std::string eTag;
  QByteArray response;
  std::chrono::system_clock::time_point requestedAt;
};

}  // namespace lum::etags_caching
