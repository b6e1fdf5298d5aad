#include "foundation/file_system/file_contents.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>
#include <utility>

#include "foundation/file_system/file_queries.h"

namespace lum::file_system {

fundamentals::Optional<std::string> readFile(const std::string& path) {
  return readFileStart(path, std::numeric_limits<std::size_t>::max());
}

fundamentals::Optional<std::string> readFileStart(const std::string& path, std::size_t maxBytes) {
  // On Windows the path would become UTF-16 here; on Linux its bytes are the file's name, UTF-8 or not.
  if (!fileExists(path)) return {};
  std::ifstream stream(path, std::ios::in | std::ios::binary);
  if (!stream.is_open() || stream.fail()) return {};
  std::string text;
  if (maxBytes == std::numeric_limits<std::size_t>::max()) {
    text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  } else if (maxBytes > 0) {
    readAtMost(stream, maxBytes - 1, text);  // stops after maxBytes bytes
  }
  return fundamentals::Optional<std::string>(std::move(text));
}

bool readAtMost(std::istream& stream, std::size_t maxBytes, std::string& text) {
  text.clear();
  std::array<char, 8192> buffer{};
  while (stream) {
    const std::size_t wanted = std::min(buffer.size(), maxBytes - text.size() + 1);
    stream.read(buffer.data(), static_cast<std::streamsize>(wanted));
    text.append(buffer.data(), static_cast<std::size_t>(stream.gcount()));
    if (text.size() > maxBytes) return false;
  }
  return true;
}

std::string tooLargeReason(const std::string& path, std::size_t maxBytes) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // The file may have shrunk since it was read; it was more than maxBytes long then.
  if (error || size <= maxBytes) {
    return fmt::format("The file holds more than the {} bytes allowed.", maxBytes);
  }
  return fmt::format("The file holds {} bytes, more than the {} bytes allowed.", size, maxBytes);
}

}  // namespace lum::file_system
