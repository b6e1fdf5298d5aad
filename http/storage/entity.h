#pragma once

#include <string>

#include "http/storage/database_operation_result.h"

namespace lum::sql_fundamentals {

class DatabaseSession;

// A stored record that knows how to read and write itself. DatabaseStream runs these operations with
// retries and the store write lock; entities are not meant to be called directly for writing.
class Entity {
 public:
  virtual ~Entity() = default;

  // Fills the entity from the database.
  virtual DatabaseOperationOutcome retrieve(DatabaseSession& session) = 0;
  virtual DatabaseOperationOutcome store(DatabaseSession& session) const = 0;
  // Throws std::logic_error unless an entity implements it.
  virtual DatabaseOperationOutcome remove(DatabaseSession& session) const;
  virtual bool exists(DatabaseSession& session) const = 0;
  // Called after a store that inserted, updated or removed a row.
  virtual void onStored() const {}

 protected:
  Entity() = default;
  Entity(const Entity&) = default;
  Entity(Entity&&) = default;
  Entity& operator=(const Entity&) = default;
  Entity& operator=(Entity&&) = default;
};

// The run-time type name of the entity, readable, for messages.
std::string entityTypeName(const Entity& entity);

}  // namespace lum::sql_fundamentals
