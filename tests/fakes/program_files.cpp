/*
 * Copies a program to a new place and patches the version numbers inside the copy.
 * installProgramCopy replaces the target file and then hands it to setFileVersion, which loads all
 * bytes, finds the version block by its key and signature, overwrites two pairs of numbers and
 * writes the bytes back. The size never changes, so every other offset in the program stays valid.
 * parseVersion stands apart and turns text into the version that the other two take.
 */
#include "tests/fakes/program_files.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace lum::testing {
namespace {

constexpr std::size_t kKeyOffset = 6;
// The key starts after three 16-bit fields and takes 16 UTF-16 units with its terminator: 6 + 32 =
// 38, padded to the next multiple of four, 40.
constexpr std::size_t kValueOffset = 40;
constexpr std::size_t kFileVersionOffset = kValueOffset + 8;  // after signature and structure version
constexpr std::uint32_t kSignature = 0xFEEF04BDu;

// The key in UTF-16LE, built at run time so that no second copy of it sits in the program's image.
std::vector<std::uint8_t> keyBytes() {
  std::vector<std::uint8_t> bytes;
  for (char c : std::string_view("VS_VERSION_INFO")) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(0);
  }
  // The terminator is part of the key, so a longer name with the same beginning does not match.
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

// Little-endian. Each byte is widened before the shift, because a byte of 0x80 or more shifted by
// 24 would not fit a signed int.
std::uint32_t readU32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
         std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
}

void writeU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::size_t findVersionBlock(const std::vector<std::uint8_t>& bytes, const std::string& path) {
  const std::vector<std::uint8_t> key = keyBytes();
  // Steps by four, as the block is expected on a four-byte boundary. The bound covers the 52 bytes
  // of fixed version data, so no read passes the end; a file shorter than 92 bytes is never
  // searched.
  for (std::size_t offset = 0; offset + kValueOffset + 52 <= bytes.size(); offset += 4) {
    if (!std::equal(key.begin(), key.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset + kKeyOffset))) {
      continue;
    }
    // The key text alone could occur elsewhere; the signature behind it confirms a real block.
    if (readU32(bytes, offset + kValueOffset) == kSignature) return offset;
  }
  throw std::runtime_error("No version block in '" + path + "'.");
}

}  // namespace

std::optional<fundamentals::Version> parseVersion(std::string_view text) {
  std::uint16_t parts[4] = {};
  const char* position = text.data();
  const char* const end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (position == end || *position != '.') return std::nullopt;
      ++position;
    }
    // from_chars accepts neither blanks nor a sign and reports 65536 as out of range for 16 bits.
    const auto [next, error] = std::from_chars(position, end, parts[i]);
    if (error != std::errc() || next == position) return std::nullopt;
    position = next;
  }
  if (position != end) return std::nullopt;
  return fundamentals::Version{parts[0], parts[1], parts[2], parts[3]};
}

void setFileVersion(const std::string& path, const fundamentals::Version& version) {
  std::vector<std::uint8_t> bytes;
  {
    std::ifstream input(path, std::ios::binary);
    if (!input) throw std::runtime_error("Cannot read '" + path + "'.");
    bytes.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
  }
  const std::size_t block = findVersionBlock(bytes, path);
  const std::uint32_t mostSignificant = std::uint32_t{version.major} << 16 | version.minor;
  const std::uint32_t leastSignificant = std::uint32_t{version.patch} << 16 | version.build;
  for (std::size_t pair : {kFileVersionOffset, kFileVersionOffset + 8}) {  // file, then product version
    writeU32(bytes, block + pair, mostSignificant);
    writeU32(bytes, block + pair + 4, leastSignificant);
  }
  // Opening for input as well keeps the existing content from being truncated. A failed open or
  // write leaves the stream failed, so the check after the flush catches both.
  std::fstream output(path, std::ios::binary | std::ios::in | std::ios::out);
  output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!output.flush()) throw std::runtime_error("Cannot write '" + path + "'.");
}

void installProgramCopy(const std::string& source, const std::string& target,
                        const std::optional<fundamentals::Version>& version) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path targetPath(target);
  if (targetPath.has_parent_path()) fs::create_directories(targetPath.parent_path(), error);
  // A fresh file, never writing into the one a running copy executes from.
  fs::remove(targetPath, error);
  if (!fs::copy_file(source, targetPath, error)) {
    throw std::runtime_error("Cannot copy '" + source + "' to '" + target + "': " + error.message());
  }
  // Must come before the version is set, which needs write access even when the source was
  // read-only.
  fs::permissions(targetPath, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, error);
  if (version) setFileVersion(target, *version);
}

}  // namespace lum::testing
