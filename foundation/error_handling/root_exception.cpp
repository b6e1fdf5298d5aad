/*
 * Uses a runtime cast to pick out Poco exceptions, whose what() gives only the name and not the
 * message.
 */
#include "foundation/error_handling/root_exception.h"

#include <Poco/Exception.h>

namespace lum::error_handling {

std::string describeRootException(const std::exception& cause) {
  if (const auto* poco = dynamic_cast<const Poco::Exception*>(&cause)) {
    return poco->message() + " (" + poco->what() + ")";
  }
  return cause.what();
}

}  // namespace lum::error_handling
