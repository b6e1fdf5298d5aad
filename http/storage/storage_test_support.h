#pragma once

#include <sqlite3.h>

#include <string>

namespace lum::sql_fundamentals::testing {

// A plain SQLite connection beside the sessions under test: it prepares files, holds locks the way
// another process would, and reads back what was written.
class RawConnection {
 public:
  explicit RawConnection(const std::string& path);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // Fails the current test when the statement fails.
  void execute(const std::string& sql);
  // The first column of the first row as text; empty when there is no row or the value is NULL.
  std::string queryText(const std::string& sql);
  // The first column of the first row as bytes.
  std::string queryBlob(const std::string& sql);

 private:
  sqlite3* database_ = nullptr;
};

// The table as the store client creates it.
void createETagsTable(const std::string& path);

}  // namespace lum::sql_fundamentals::testing
