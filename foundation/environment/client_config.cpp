/*
 * Looks up one boolean in the client's config.json. The public function resolves the path and
 * passes it to the internal one, which parses the file and falls back to the caller's default at
 * every step that fails. Nothing is cached between calls.
 */
#include "foundation/environment/client_config.h"

#include <Poco/Exception.h>
#include <Poco/File.h>

#include "foundation/environment/client_files.h"
#include "foundation/file_system/file_queries.h"
#include "foundation/json/json_file.h"
#include "foundation/logging/log.h"
#include "foundation/logging/log_message.h"

namespace lum::environment {

bool readClientConfigFlag(const std::string& key, bool defaultValue) {
  return internals::readClientConfigFlag(clientFolderItemPath(kClientConfigurationFileName), key,
                                         defaultValue);
}

namespace internals {

bool readClientConfigFlag(const fundamentals::Optional<std::string>& path, const std::string& key,
                          bool defaultValue) {
  // A missing file is an ordinary case and gives the default without a log line.
  if (!path.hasValue() || !file_system::fileExists(path.value())) return defaultValue;
  try {
    const Poco::File file(path.value());
    // The file may have vanished since the check above.
    if (!file.exists() || file.isDirectory()) {
      service_library::logError(
          "File does not exist or directory path was passed to Serializer::Deserialize ('{}')", path.value());
      return defaultValue;
    }
    json::JsonFile json;
    if (!json.read(path.value())) return defaultValue;
    const auto root = json.object();
    if (root.isNull()) throw Poco::NullPointerException("root object");
    // A value that cannot become a boolean, such as null, throws here and ends in the warning
    // below; the text "true" converts.
    if (root->has(key)) return root->get(key).convert<bool>();
  } catch (const Poco::Exception& exception) {
    service_library::logWarning("Could not read {} from: '{}'.{}", key, path.value(),
                                service_library::formatExceptionSuffix(exception));
  }
  return defaultValue;
}

}  // namespace internals

}  // namespace lum::environment
