#include "foundation/file_system/directory_for_file.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include <string>

#include "foundation/file_system/file_queries.h"
#include "foundation/file_system/path_queries.h"
#include "foundation/logging/log.h"
#include "foundation/logging/log_message.h"

namespace lum::file_system {

bool CreateDirectoryForFile(std::string_view path) {
  if (path.empty()) {
    service_library::logWarning("Empty path passed to CreateDirectoryForFile function");
    return false;
  }
  Poco::File folder(Poco::Path(std::string(path)).makeParent());
  // A bare file name lives in the current folder, which exists.
  if (folder.path().empty()) return true;

  if (exists(folder.path())) {
    if (directoryExists(folder.path())) return true;
    // Whatever stands there belongs to someone; it is never removed to make room.
    service_library::logWarning("Supplied directory path, {}, is in fact a file.", path);
    return false;
  }
  try {
    folder.createDirectories();
  } catch (const Poco::Exception& exception) {
    service_library::logError("Could not create directory for file {}: Error creating directory{}", path,
                              service_library::formatExceptionSuffix(exception));
    return false;
  }
  return true;
}

}  // namespace lum::file_system
