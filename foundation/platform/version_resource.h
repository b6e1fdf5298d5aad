#pragma once

#include <cstdint>
#include <optional>
#include <span>

// The byte-level reading of version resources that stands in for the Windows version API: where a
// file keeps its VS_VERSIONINFO block, and where that block keeps its fixed record.
namespace lum::file_system::internals {

// Windows error codes that the stand-in reports, so that messages read as they would on Windows.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorGenFailure = 31;
inline constexpr std::uint32_t kErrorResourceDataNotFound = 1812;
inline constexpr std::uint32_t kErrorResourceTypeNotFound = 1813;
inline constexpr std::uint32_t kErrorResourceNameNotFound = 1814;
inline constexpr std::uint32_t kErrorResourceLangNotFound = 1815;

using Bytes = std::span<const std::uint8_t>;

// The result of looking for a version block: the block (bounded by the file and by the block's own
// length), or the Windows error code that explains why there is none.
struct BlockLookup {
  std::optional<Bytes> block;
  std::uint32_t error = 0;
};

// A PE image ("MZ" and a valid PE header) gives its RT_VERSION resource, found through the resource
// directory; any other content gives the first VS_VERSIONINFO block at a 4-byte-aligned offset.
BlockLookup locateVersionBlock(Bytes file);

// The value of the root block ("\"), as VerQueryValueW answers it: false for a block that is not a
// well-formed VS_VERSIONINFO; otherwise the value, which may be empty.
bool queryRootValue(Bytes block, Bytes& value);

}  // namespace lum::file_system::internals
