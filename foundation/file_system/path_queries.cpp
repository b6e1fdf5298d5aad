/*
 * Answers questions about paths given as plain text. Only exists asks the file system; the other
 * two parse the text with POCO, and a parse failure is logged and returned as an empty string.
 */
#include "foundation/file_system/path_queries.h"

#include <Poco/Exception.h>
#include <Poco/Path.h>

#include "foundation/file_system/path_platform.h"
#include "foundation/logging/log.h"
#include "foundation/logging/log_message.h"

namespace lum::file_system {

bool exists(std::string_view path) {
  if (path.empty()) {
    service_library::logWarning("Empty path passed");
    return false;
  }
  // Paths reach Windows as UTF-16; on Linux their bytes are the name, UTF-8 or not.
  return internals::somethingExistsAt(std::string(path));
}

// Also empty without any error when the path ends in a separator, as in "/a/b/".
std::string fileName(std::string_view path) {
  try {
    return Poco::Path(std::string(path)).getFileName();
  } catch (const Poco::Exception& exception) {
    service_library::logError("Could not get filename from path: '{}.{}", path,
                              service_library::formatExceptionSuffix(exception));
    return {};
  }
}

// The result keeps its trailing separator: on Linux "/a/b" gives "/a/".
std::string parentDirectory(std::string_view path) {
  try {
    return Poco::Path(std::string(path)).parent().toString();
  } catch (const Poco::Exception& exception) {
    service_library::logError("Could not get directory from path: '{}.{}", path,
                              service_library::formatExceptionSuffix(exception));
    return {};
  }
}

}  // namespace lum::file_system
