#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "tests/e2e/game_folder.h"

namespace lum::testing {

// Fills the launcher's log folder with `count` archives of RADeveveveroru.log, .0 to .<count - 1>, each
// holding the line "archive <its number>" and a second older than the one before, as an earlier, larger
// maxLogFiles leaves them, and a log file whose first line is "current", of at least `logFileBytes`.
void placeLogArchives(const TestGameFolder& folder, std::size_t count, std::size_t logFileBytes);

// The archives of RADeveveveroru.log in the launcher's log folder: the suffix of each name after
// "RADeveveveroru.log." and the archive's first line.
std::map<std::string, std::string> logArchives(const TestGameFolder& folder);

}  // namespace lum::testing
