#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include "foundation/fundamentals/optional.h"

namespace lum::file_system {

// The most that a settings file (the store client's JSON files, the launcher configuration) may hold.
// A larger one is refused after reading one byte more, so a runaway file costs no more memory than this.
inline constexpr std::size_t kSettingsFileMaxBytes = 16 * 1024 * 1024;

// The whole file at `path`, bytes as they are. Empty for a missing or unreadable file; a path that
// cannot be converted to UTF-16 is logged. Never throws for these.
fundamentals::Optional<std::string> readFile(const std::string& path);

// As readFile, but only the first `maxBytes` bytes of a longer file are read and returned.
fundamentals::Optional<std::string> readFileStart(const std::string& path, std::size_t maxBytes);

// Reads the rest of `stream` into `text` when it holds at most `maxBytes` bytes. Otherwise false, with
// no more than maxBytes + 1 bytes read.
bool readAtMost(std::istream& stream, std::size_t maxBytes, std::string& text);

// Why the file at `path`, which holds more than `maxBytes` bytes, is refused; names its size.
std::string tooLargeReason(const std::string& path, std::size_t maxBytes);

}  // namespace lum::file_system
