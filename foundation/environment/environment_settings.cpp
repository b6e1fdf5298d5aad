/*
 * Loads environment.json once per process and hands out a reference to the result. The path goes
 * through loadEnvironmentSettings, which gets the root object from readRoot and lets readSettings
 * fill the record key by key. Faults inside single keys are mostly handled where they occur; a
 * Poco exception that escapes readSettings discards the whole record in favour of the defaults.
 */
#include "foundation/environment/environment_settings.h"

#include <Poco/Exception.h>
#include <Poco/File.h>

#include "foundation/environment/client_files.h"
#include "foundation/environment/environment_settings_readers.h"
#include "foundation/environment/once_only.h"
#include "foundation/file_system/file_queries.h"
#include "foundation/json/json_file.h"
#include "foundation/logging/log.h"
#include "foundation/logging/log_message.h"

namespace lum::environment {
namespace {

constexpr std::uint32_t kDefaultLevel = 6;
// Applies to both limits when a file was read. Without a usable file the record's own initial
// values stay, so maxLogFiles is then 10 and not 5.
constexpr std::uint32_t kDefaultLogFileLimit = 5;

// The root object of the file; null, with the error lines, when there is none.
Poco::JSON::Object::Ptr readRoot(const std::string& path) {
  const Poco::File file(path);
  if (!file.exists() || file.isDirectory()) {
    service_library::logError(
        "File does not exist or directory path was passed to Serializer::Deserialize ('{}')", path);
    service_library::logError("Failed to deserialize '{}'.", path);
    return {};
  }
  json::JsonFile json;
  if (!json.read(path)) {
    service_library::logError("Failed to deserialize '{}'.", path);
    return {};
  }
  if (json.object().isNull()) {
    // Only logs; the null pointer is returned below and the caller checks it.
    service_library::logError("Deserializing '{}' succeeded but root object is null.", path);
  }
  return json.object();
}

// Zero means the key is unusable: the limit falls back to its default with a warning.
std::uint32_t positiveLimit(const Poco::JSON::Object& root, const char* key) {
  // optValue also gives the default, without a warning, for a missing key or a value that does not
  // convert, such as "abc" or -1. Only a value that converts to 0 reaches the warning.
  const auto value = root.optValue<std::uint32_t>(key, kDefaultLogFileLimit);
  if (value != 0) return value;
  service_library::logWarning("{} read from environment.json ({}) is non-positive, defaulting to {}.", key,
                              value, kDefaultLogFileLimit);
  return kDefaultLogFileLimit;
}

EnvironmentSettings readSettings(const Poco::JSON::Object& root) {
  EnvironmentSettings settings;
  settings.loggingLevel = root.optValue<std::uint32_t>("loggingLevel", kDefaultLevel);
  settings.endpoints = readEndpointOverrides(root);
  settings.splitClientLogs = root.optValue<bool>("splitClientLogs", false);
  settings.maxLogFileSize = positiveLimit(root, "maxLogFileSize");
  settings.maxLogFiles = positiveLimit(root, "maxLogFiles");
  // Needs loggingLevel to be set already: channels given only by name take that level.
  settings.loggingChannels = readLoggingChannels(root, settings.loggingLevel);
  // Throws for a null value, which loses all the settings read above.
  settings.updateChannel = readUpdateChannel(root);
  return settings;
}

// Keeps the guard next to the record it protects; the record is written only inside once.run.
struct ProcessSettings {
  internals::OnceOnly once;
  EnvironmentSettings settings;
};

}  // namespace

const EnvironmentSettings& environmentSettings() {
  // Never destroyed: threads that still run at exit may read the settings.
  static auto* const state = new ProcessSettings();
  state->once.run([] {
    state->settings = internals::loadEnvironmentSettings(clientFolderItemPath(kEnvironmentSettingsFileName));
  });
  // The reference stays valid until the process ends, because the state is never deleted.
  return state->settings;
}

namespace internals {

EnvironmentSettings loadEnvironmentSettings(const fundamentals::Optional<std::string>& path) {
  // No file is a normal situation, so it leaves no log line.
  if (!path.hasValue() || !file_system::fileExists(path.value())) return {};
  try {
    const auto root = readRoot(path.value());
    if (root.isNull()) return {};
    return readSettings(*root);
  } catch (const Poco::Exception& exception) {
    service_library::logWarning("Could not read from '{}'.{}", path.value(),
                                service_library::formatExceptionSuffix(exception));
  }
  return {};
}

}  // namespace internals

}  // namespace lum::environment
