#pragma once

#include <string>

#include "foundation/fundamentals/optional.h"

namespace lum::environment {

// The flag `key` of the store client's config.json, read afresh on every call; `defaultValue` when the
// file, the key or a usable value is missing (faults logged).
bool readClientConfigFlag(const std::string& key, bool defaultValue);

namespace internals {

// As above for the file at `path`; the default when the path is unknown (empty).
bool readClientConfigFlag(const fundamentals::Optional<std::string>& path, const std::string& key,
                          bool defaultValue);

}  // namespace internals

}  // namespace lum::environment
