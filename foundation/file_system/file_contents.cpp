/*
 * Reads a whole file into a string, byte for byte, and answers with an empty Optional when the
 * file is missing, cannot be opened or has a path that is not valid UTF-8.
 */
#include "foundation/file_system/file_contents.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <utility>

#include "foundation/file_system/file_queries.h"
#include "foundation/logging/log.h"
#include "foundation/strings/unicode_conversion.h"

namespace lum::file_system {

fundamentals::Optional<std::string> readFile(const std::string& path) {
  if (!fileExists(path)) return {};
  try {
    // The converted text is dropped; the call is made for the exception it throws on a malformed
    // path, which fileExists may let through.
    fundamentals::toWideString(path);
  } catch (const std::exception& exception) {
    service_library::logError("UTF-8/UTF-16 conversion failed for path '{}': {}", path, exception.what());
    return {};
  }
  std::ifstream stream(path, std::ios::in | std::ios::binary);
  if (!stream.is_open() || stream.fail()) return {};
  // An empty file gives an Optional that holds an empty string, which differs from an empty
  // Optional.
  std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  return fundamentals::Optional<std::string>(std::move(text));
}

}  // namespace lum::file_system
