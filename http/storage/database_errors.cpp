#include "http/storage/database_errors.h"

#include <string_view>
#include <utility>

namespace lum::sql_fundamentals {
namespace {

// SQLite's own text starts with a lower-case letter; "The database disk image is malformed" contains it.
constexpr std::string_view kMalformedImageText = "database disk image is malformed";

bool mentionsMalformedImage(std::string_view text) { return text.find(kMalformedImageText) != text.npos; }

}  // namespace

GeneralDatabaseError::GeneralDatabaseError(std::string message) : TracedError(std::move(message)) {}

GeneralDatabaseError::GeneralDatabaseError(std::string message, const std::exception& cause)
    : TracedError(std::move(message), cause) {}

MalformedImageError::MalformedImageError(std::string message, const std::exception& cause)
    : GeneralDatabaseError(std::move(message), cause) {}

bool isMalformedImage(const Poco::Exception& exception) {
  return mentionsMalformedImage(exception.message()) || mentionsMalformedImage(exception.what());
}

}  // namespace lum::sql_fundamentals
