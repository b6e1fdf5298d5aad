// The ETag record's row in the "ETags" table. Every value goes in as a bound parameter.
#include <Poco/Data/Binding.h>
#include <Poco/Data/Extraction.h>
#include <Poco/Data/LOB.h>
#include <Poco/Types.h>
#include <fmt/format.h>

#include <chrono>

#include "foundation/compression/compression.h"
#include "http/storage/database_operation_result.h"
#include "http/storage/etag.h"
#include "http/storage/internal/bind_time.h"
#include "http/storage/internal/database_statement.h"

namespace lum::etags_caching {
namespace {

using sql_fundamentals::DatabaseOperationOutcome;
using sql_fundamentals::DatabaseOperationResult;
// Qualified calls: an unqualified bind() of a std::string would find std::bind by argument lookup.
namespace keywords = Poco::Data::Keywords;

// The statement texts are kept verbatim, line breaks and tabs included.
constexpr const char* kSelectStatement =
    "\nSELECT eTag, response, strftime('%s', requestedAt) as requestedAt\n"
    "\tFROM ETags WHERE requestUrlHash = ?;\n"
    "\t\t";
// Gives one row with 0 when no hash matches, so exists can read the number without checking for an
// empty result.
constexpr const char* kCountStatement = "SELECT COUNT(id) FROM ETags WHERE requestUrlHash = ?;";
// The time is bound as seconds since 1970 and stored as UTC text: 1600000000 becomes "2020-09-13
// 12:26:40". The strftime('%s') in the select turns it back into seconds, so both statements must
// change together.
constexpr const char* kInsertStatement =
    "\nINSERT INTO ETags(requestUrlHash, eTag, response, requestedAt)\n"
    "VALUES(:url, :eTag, :response, DATETIME(:time, 'unixepoch'));\n"
    "\t\t";
// The URL hash comes last here but first in the insert. The bindings in store follow the order of
// the placeholders in each text.
constexpr const char* kUpdateStatement =
    "\nUPDATE ETags\n"
    "SET\n"
    "\teTag = :eTag,\n"
    "\tresponse = :response,\n"
    "\trequestedAt = DATETIME(:time, 'unixepoch')\n"
    "WHERE\n"
    "requestUrlHash = :url;\n"
    "\t\t\t";

// The blob gets its own copy of the bytes, so it does not depend on the lifetime of the array.
Poco::Data::BLOB toBlob(const QByteArray& bytes) {
  return Poco::Data::BLOB(reinterpret_cast<const unsigned char*>(bytes.constData()),
                          static_cast<std::size_t>(bytes.size()));
}

QByteArray toByteArray(const Poco::Data::BLOB& blob) {
  // An empty blob has no first byte to point at, so it is answered before rawContent is used.
  if (blob.size() == 0) return QByteArray();
  return QByteArray(reinterpret_cast<const char*>(blob.rawContent()), static_cast<int>(blob.size()));
}

}  // namespace

DatabaseOperationOutcome ETag::retrieve(sql_fundamentals::DatabaseSession& session) {
  std::string storedTag;
  Poco::Data::BLOB storedResponse;
  Poco::UInt64 storedSeconds = 0;
  sql_fundamentals::ReadStatement select(session);
  select << kSelectStatement, keywords::bind(requestUrlHash), keywords::into(storedTag),
      keywords::into(storedResponse), keywords::into(storedSeconds);
  // The columns were extracted into locals, so a missing row leaves the record as it was.
  if (select.execute() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Could not find any ETag information for URL hash '{}'", requestUrlHash)};
  }
  // Decompression comes before the other assignments: if it throws, tag, body and time all keep
  // their old values.
  response = compression::decompress(toByteArray(storedResponse));
  eTag = std::move(storedTag);
  requestedAt = TimePoint(std::chrono::seconds(storedSeconds));
  return {DatabaseOperationResult::Retrieved, {}};
}

DatabaseOperationOutcome ETag::store(sql_fundamentals::DatabaseSession& session) const {
  // Checked before the database is touched, so an invalid record costs no query.
  if (eTag.empty()) {
    return {DatabaseOperationResult::InvalidData,
            fmt::format("Cannot store an empty tag for {}.", describe())};
  }
  const Poco::Data::BLOB compressed = toBlob(compression::compress(response));
  // The row gets the time of this write; the record's own requestedAt is neither stored nor
  // changed.
  const auto writeTime = std::chrono::system_clock::now();
  if (exists(session)) {
    // Read once: this runs inside the store's own retries, which also cover a locked database here.
    ETag stored = fromUrlHash(requestUrlHash, {}, {}, writeTime);
    const DatabaseOperationOutcome read = stored.retrieve(session);
    // For instance, a row deleted between exists and this read comes back as MissingEntity, which
    // is passed on as the result of the store.
    if (!sql_fundamentals::isSuccess(read.result)) return read;
    // Compares hash, tag and uncompressed body. The same tag with another body still leads to an
    // update, while a full match leaves the row and its time alone.
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};
    sql_fundamentals::WriteStatement update(session);
    update << kUpdateStatement, keywords::bind(eTag, "eTag"), keywords::bind(compressed, "response"),
        sql_fundamentals::bindTime(writeTime, "time"), keywords::bind(requestUrlHash, "url"), keywords::now;
    return {DatabaseOperationResult::Updated, {}};
  }
  sql_fundamentals::WriteStatement insert(session);
  insert << kInsertStatement, keywords::bind(requestUrlHash, "url"), keywords::bind(eTag, "eTag"),
      keywords::bind(compressed, "response"), sql_fundamentals::bindTime(writeTime, "time"), keywords::now;
  return {DatabaseOperationResult::Inserted, {}};
}

bool ETag::exists(sql_fundamentals::DatabaseSession& session) const {
  Poco::UInt32 count = 0;
  sql_fundamentals::ReadStatement select(session);
  select << kCountStatement, keywords::bind(requestUrlHash), keywords::into(count), keywords::now;
  return count != 0;
}

}  // namespace lum::etags_caching
