#pragma once

#include <QStringList>

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/file_system/path.h"

namespace lum::file_system {

// Whether a file (not a folder) is at the path; a "file" URL names its local file. An empty text logs a
// warning and answers false.
bool fileExists(std::string_view path);

// Whether a folder is at the path. An empty text logs a warning and answers false.
bool directoryExists(std::string_view path);

// True for a folder without entries and for a missing folder; false for one that cannot be read.
bool isDirectoryEmpty(std::string_view path);

// The files of `folder` (not its sub-folders; hidden ones included) whose names match one of the filters,
// in the order the folder lists them, at most `maximum` of them unless it is 0. Throws PathError for an
// entry that is not a valid Path.
std::vector<Path> listFiles(std::string_view folder, const QStringList& nameFilters, std::uint16_t maximum);

}  // namespace lum::file_system
