/*
 * Sorts operation results into successes and failures and gives each a name; both switches share
 * one way out for values they do not know.
 */
#include "http/storage/database_operation_result.h"

#include "foundation/formatting/enum_conversion_error.h"

namespace lum::sql_fundamentals {
namespace {

// Being [[noreturn]], it lets the callers end without a return value after their switch.
[[noreturn]] void throwUnrecognised(DatabaseOperationResult result) {
  fundamentals::throwUnrecognisedEnumConversion("DatabaseOperationResult", static_cast<std::int64_t>(result));
}

}  // namespace

bool isSuccess(DatabaseOperationResult result) {
  // There is no default label, so a compiler can warn when a new enumerator is missing here.
  switch (result) {
    // None counts as a success, so a default-constructed outcome does too.
    case DatabaseOperationResult::None:
    case DatabaseOperationResult::AlreadyUpToDate:
    case DatabaseOperationResult::Inserted:
    case DatabaseOperationResult::Updated:
    case DatabaseOperationResult::Removed:
    case DatabaseOperationResult::Retrieved:
      return true;
    case DatabaseOperationResult::MissingEntity:
    case DatabaseOperationResult::NoRecordsModified:
    case DatabaseOperationResult::InvalidData:
      return false;
  }
  // Reached only by a value cast from outside the enumeration, such as 9.
  throwUnrecognised(result);
}

std::string_view toString(DatabaseOperationResult result) {
  switch (result) {
    case DatabaseOperationResult::None:
      return "None";
    case DatabaseOperationResult::AlreadyUpToDate:
      return "AlreadyUpToDate";
    case DatabaseOperationResult::Inserted:
      return "Inserted";
    case DatabaseOperationResult::Updated:
      return "Updated";
    case DatabaseOperationResult::Removed:
      return "Removed";
    case DatabaseOperationResult::Retrieved:
      return "Retrieved";
    case DatabaseOperationResult::MissingEntity:
      return "MissingEntity";
    case DatabaseOperationResult::NoRecordsModified:
      return "NoRecordsModified";
    case DatabaseOperationResult::InvalidData:
      return "InvalidData";
  }
  throwUnrecognised(result);
}

}  // namespace lum::sql_fundamentals
