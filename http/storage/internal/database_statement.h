#pragma once

#include <Poco/Data/Statement.h>

namespace lum::sql_fundamentals {

class DatabaseSession;

// A POCO Data statement on a DatabaseSession.
class DatabaseStatement : public Poco::Data::Statement {
 public:
  explicit DatabaseStatement(DatabaseSession& session);
  virtual ~DatabaseStatement();

  DatabaseSession& session() const noexcept { return session_; }

 private:
  DatabaseSession& session_;
};

// For queries.
class ReadStatement : public DatabaseStatement {
 public:
  using DatabaseStatement::DatabaseStatement;
};

// For changes.
class WriteStatement : public DatabaseStatement {
 public:
  using DatabaseStatement::DatabaseStatement;
};

}  // namespace lum::sql_fundamentals
