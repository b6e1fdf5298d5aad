#pragma once

#include <QByteArray>
#include <chrono>
#include <string>

#include "http/storage/entity.h"

namespace lum::etags_caching {

// The ETag cache's record of one request URL: the entity tag a server sent and the body it came with.
// It reads and writes its own row of the cache's "ETags" table.
class ETag : public sql_fundamentals::Entity {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // Keeps the MD5 digest of the URL text, in lower-case hexadecimal, instead of the URL.
  ETag(const std::string& requestUrl, std::string eTag, QByteArray response, TimePoint requestedAt);
  // For a URL whose digest is already known.
  static ETag fromUrlHash(std::string requestUrlHash, std::string eTag, QByteArray response,
                          TimePoint requestedAt);
  ETag(const ETag&) = default;
  ETag(ETag&&) = default;
  ETag& operator=(const ETag&) = default;
  ETag& operator=(ETag&&) = default;
  ~ETag() override = default;

  // Fills tag, body and time from the row of this URL; MissingEntity when there is none.
  sql_fundamentals::DatabaseOperationOutcome retrieve(sql_fundamentals::DatabaseSession& session) override;
  // Inserts or updates the row of this URL with the body compressed and the current time; AlreadyUpToDate
  // when the row holds this tag and body; InvalidData for an empty tag.
  sql_fundamentals::DatabaseOperationOutcome store(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  // "URL hash=<hash>, ETag=<tag>, response size=<bytes>"
  std::string describe() const;

  // The time of the request is not compared.
  friend bool operator==(const ETag& a, const ETag& b) {
    return a.requestUrlHash == b.requestUrlHash && a.eTag == b.eTag && a.response == b.response;
  }

  std::string requestUrlHash;
  std::string eTag;
  QByteArray response;
  TimePoint requestedAt;

 private:
  struct UrlHash {
    std::string value;
  };
  ETag(UrlHash requestUrlHash, std::string eTag, QByteArray response, TimePoint requestedAt);
};

}  // namespace lum::etags_caching
