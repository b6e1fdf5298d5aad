/*
 * Supplies the default remove, which throws a std::logic_error naming the entity, and the lookup
 * of that name.
 */
#include "http/storage/entity.h"

#include <stdexcept>

#include "http/storage/internal/type_name.h"

namespace lum::sql_fundamentals {

DatabaseOperationOutcome Entity::remove(DatabaseSession&) const {
  throw std::logic_error("Entity '" + entityTypeName(*this) + "' does not implement remove.");
}

// typeid on a reference to a polymorphic object gives its dynamic type, so the derived class is
// named, not Entity.
std::string entityTypeName(const Entity& entity) { return internals::readableTypeName(typeid(entity)); }

}  // namespace lum::sql_fundamentals
