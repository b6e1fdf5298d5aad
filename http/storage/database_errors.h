#pragma once

#include <exception>
#include <string>

#include <Poco/Exception.h>

#include "foundation/error_handling/traced_error.h"

namespace lum::sql_fundamentals {

// A database operation failed; an entity's failure result carries the entity's own message.
class GeneralDatabaseError : public error_handling::TracedError {
 public:
  explicit GeneralDatabaseError(std::string message);
  GeneralDatabaseError(std::string message, const std::exception& cause);
};

// SQLite found the database file damaged.
class MalformedImageError : public GeneralDatabaseError {
 public:
  MalformedImageError(std::string message, const std::exception& cause);
};

// True when the message of `exception`, or else its what() text, says that the file is damaged
// ("database disk image is malformed").
bool isMalformedImage(const Poco::Exception& exception);

}  // namespace lum::sql_fundamentals
