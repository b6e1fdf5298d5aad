#pragma once

#include <functional>
#include <string>

namespace lum::sql_fundamentals {

class DatabaseSession;
class Entity;

// One entity operation on a session: stores and reads are retried while SQLite reports a locked database.
class DatabaseStream {
 public:
  static constexpr int kMaxRetries = 5;

  explicit DatabaseStream(DatabaseSession& session) : session_(session) {}

  // Writes the entity under the store write lock, with retries. A failure result of the entity and any
  // database error throw GeneralDatabaseError (MalformedImageError for a damaged file).
  static DatabaseStream store(DatabaseSession& session, const Entity& entity);
  // Fills the entity, with retries; throws as store.
  static DatabaseStream retrieve(DatabaseSession& session, Entity& entity);
  // The entity's answer; a database error is logged and answers false. Not retried.
  static bool exists(DatabaseSession& session, const Entity& entity);

  // One attempt each.
  void storeOnce(const Entity& entity);
  void retrieveOnce(Entity& entity);

  // Runs `attempt` again, after 10 ms, while it fails because the database is locked, at most
  // kMaxRetries times; then, and for every other error, the error propagates. `logName` names the
  // operation in the warnings.
  template <typename EntityType>
  static void retry(const std::string& logName,
                    const std::function<void(DatabaseStream&, EntityType&)>& attempt, DatabaseStream& stream,
                    EntityType& entity) {
    retryAttempts(logName, [&] { attempt(stream, entity); });
  }

 private:
  static void retryAttempts(const std::string& logName, const std::function<void()>& attempt);

  DatabaseSession& session_;
};

}  // namespace lum::sql_fundamentals
