#pragma once

#include <string>
#include <string_view>

namespace lum::file_system {

// Whether anything (file, folder, or a symbolic link, even a dangling one) is at the path. An empty
// text logs a warning and answers false; a text that is not valid UTF-8 throws StringError.
bool exists(std::string_view path);

// The last component of the path, empty when it ends with a separator or cannot be parsed.
std::string fileName(std::string_view path);

// The containing folder, ending with the platform separator; empty when it cannot be parsed.
std::string parentDirectory(std::string_view path);

}  // namespace lum::file_system
