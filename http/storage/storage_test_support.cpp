#include "http/storage/storage_test_support.h"

#include <gtest/gtest.h>

namespace lum::sql_fundamentals::testing {
namespace {

// Runs `sql` and hands the first column of its first row to `read`.
template <typename Read>
void queryFirstColumn(sqlite3* database, const std::string& sql, Read read) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "Preparing '" << sql << "' failed: " << sqlite3_errmsg(database);
    return;
  }
  if (sqlite3_step(statement) == SQLITE_ROW) read(statement);
  sqlite3_finalize(statement);
}

}  // namespace

RawConnection::RawConnection(const std::string& path) {
  if (sqlite3_open(path.c_str(), &database_) != SQLITE_OK) {
    ADD_FAILURE() << "Opening '" << path << "' failed: " << sqlite3_errmsg(database_);
  }
}

RawConnection::~RawConnection() { sqlite3_close(database_); }

void RawConnection::execute(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(database_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    ADD_FAILURE() << "'" << sql << "' failed: " << (error ? error : "?");
  }
  sqlite3_free(error);
}

std::string RawConnection::queryText(const std::string& sql) {
  std::string text;
  queryFirstColumn(database_, sql, [&](sqlite3_stmt* statement) {
    // The text belongs to the statement and ends with sqlite3_finalize, so it is copied here.
    if (const auto* value = sqlite3_column_text(statement, 0)) text = reinterpret_cast<const char*>(value);
  });
  return text;
}

std::string RawConnection::queryBlob(const std::string& sql) {
  std::string bytes;
  queryFirstColumn(database_, sql, [&](sqlite3_stmt* statement) {
    // NULL and zero-length blobs both give a null pointer and 0 bytes, so assign copies nothing
    // from the "" put in its place.
    const auto* value = static_cast<const char*>(sqlite3_column_blob(statement, 0));
    bytes.assign(value ? value : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
  });
  return bytes;
}

void createETagsTable(const std::string& path) {
  // The temporary connection closes at the end of this statement, so it holds no handle on the
  // file afterwards.
  RawConnection(path).execute(
      "CREATE TABLE ETags(id INTEGER PRIMARY KEY AUTOINCREMENT, requestUrlHash TEXT NOT NULL UNIQUE, "
      "eTag TEXT NOT NULL, response BLOB, requestedAt TEXT);");
}

}  // namespace lum::sql_fundamentals::testing
