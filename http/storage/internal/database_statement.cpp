#include "http/storage/internal/database_statement.h"

#include "http/storage/database_session.h"

namespace lum::sql_fundamentals {

DatabaseStatement::DatabaseStatement(DatabaseSession& session)
    : Poco::Data::Statement(session), session_(session) {}

DatabaseStatement::~DatabaseStatement() = default;

}  // namespace lum::sql_fundamentals
