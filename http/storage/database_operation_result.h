#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/formatting/enum_formatter.h"

namespace lum::sql_fundamentals {

// What an entity's read or write came to. Expected outcomes, not errors: the stream turns the failures
// (MissingEntity and after) into exceptions.
enum class DatabaseOperationResult : std::uint8_t {
  None = 0,
  AlreadyUpToDate = 1,
  Inserted = 2,
  Updated = 3,
  Removed = 4,
  Retrieved = 5,
  MissingEntity = 6,
  NoRecordsModified = 7,
  InvalidData = 8,
};

// Both throw std::logic_error for a value outside the enumeration.
bool isSuccess(DatabaseOperationResult result);
std::string_view toString(DatabaseOperationResult result);

struct DatabaseOperationOutcome {
  DatabaseOperationResult result = DatabaseOperationResult::None;
  // Why a failure happened; may be empty on success.
  std::string message;
};

}  // namespace lum::sql_fundamentals

template <>
struct fmt::formatter<lum::sql_fundamentals::DatabaseOperationResult>
    : lum::fundamentals::EnumFormatter<lum::sql_fundamentals::DatabaseOperationResult> {};
