#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "foundation/fundamentals/optional.h"

namespace lum::environment {

inline constexpr const char* kEnvironmentSettingsFileName = "environment.json";
inline constexpr const char* kClientConfigurationFileName = "config.json";
inline constexpr const char* kStorageFolderName = "storage";

// The item in the store client's folder (POCO's path append). Empty, with one error line, when the
// all-users data folder cannot be formed: the client's files then count as missing.
fundamentals::Optional<std::string> clientFolderItemPath(std::string_view name);

namespace internals {

// As above, with the client folder from `clientFolder`, which may throw.
fundamentals::Optional<std::string> clientFolderItemPath(std::string_view name,
                                                         const std::function<std::string()>& clientFolder);

}  // namespace internals

}  // namespace lum::environment
