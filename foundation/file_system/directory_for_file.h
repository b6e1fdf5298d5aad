#pragma once

#include <string_view>

namespace lum::file_system {

// Creates the folder that the file at `path` needs, with every missing parent. Answers whether that folder
// exists afterwards. Something other than a folder standing where the folder belongs is left alone: the
// call logs it and answers false. Never throws for file-system failures (they are logged).
bool CreateDirectoryForFile(std::string_view path);

}  // namespace lum::file_system
