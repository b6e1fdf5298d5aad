/*
 * Forms the full path of a named item in the client's folder. The public function passes in the
 * real folder lookup; the internal one takes any lookup, so a failing one can be substituted.
 * Exceptions derived from std::exception become an error line and an empty result.
 */
#include "foundation/environment/client_files.h"

#include <Poco/Exception.h>
#include <Poco/Path.h>

#include <exception>

#include "foundation/environment/known_folders.h"
#include "foundation/logging/log.h"
#include "foundation/logging/log_message.h"

namespace lum::environment {

fundamentals::Optional<std::string> clientFolderItemPath(std::string_view name) {
  return internals::clientFolderItemPath(name, clientProgramDataPath);
}

namespace internals {

fundamentals::Optional<std::string> clientFolderItemPath(std::string_view name,
                                                         const std::function<std::string()>& clientFolder) {
  try {
    Poco::Path path(clientFolder());
    // Marks the last part as a folder. Without this, setFileName would replace it: "/data/app"
    // would give "/data/config.json" instead of "/data/app/config.json".
    path.makeDirectory();
    path.setFileName(std::string(name));
    return fundamentals::Optional<std::string>(path.toString());
  } catch (const Poco::Exception& exception) {
    service_library::logError("Could not find the store client's folder for '{}'.{}", name,
                              service_library::formatExceptionSuffix(exception));
  } catch (const std::exception& exception) {
    service_library::logError("Could not find the store client's folder for '{}'. {}", name,
                              exception.what());
  }
  return {};
}

}  // namespace internals

}  // namespace lum::environment
