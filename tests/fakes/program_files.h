#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/fundamentals/version.h"

// Placing copies of a native test program under other names and versions, as installers do.
namespace lum::testing {

// "4.2.0.4" and the like: exactly four dot-separated numbers of 16 bits each.
std::optional<fundamentals::Version> parseVersion(std::string_view text);

// Rewrites the file and product versions of the first version block of the file (the one the
// file-version reader finds). Throws std::runtime_error when the file has none or cannot be written.
void setFileVersion(const std::string& path, const fundamentals::Version& version);

// Copies the program to `target` (replacing it; an executable file, folders created as needed), then
// gives the copy `version` when there is one. Throws std::runtime_error.
void installProgramCopy(const std::string& source, const std::string& target,
                        const std::optional<fundamentals::Version>& version = std::nullopt);

}  // namespace lum::testing
