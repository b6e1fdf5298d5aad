#pragma once

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>

#include "foundation/file_system/path.h"
#include "prelauncher/configuration/launcher_configuration.h"

namespace lum::configuration {

// The root object of launcher-configuration.json in `directory`. Throws ConfigurationParsingError when
// the file is missing, unreadable or not a JSON object.
Poco::JSON::Object readConfigurationJson(const file_system::Path& directory);

// Reads launcher-configuration.json in `directory` with the parser of its "revision" (1 when absent or
// null). Catches nothing: ConfigurationParsingError, json::JsonError for a revision that is not a number
// from 0 to 255, file_system::PathError for a bad path, TracedError for an empty platform.
LauncherConfiguration readLauncherConfiguration(const file_system::Path& directory);

}  // namespace lum::configuration
