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
inline constexpr std::uint32_t kErrorHandleEof = 38;
inline constexpr std::uint32_t kErrorResourceDataNotFound = 1812;
inline constexpr std::uint32_t kErrorResourceTypeNotFound = 1813;
inline constexpr std::uint32_t kErrorResourceNameNotFound = 1814;
inline constexpr std::uint32_t kErrorResourceLangNotFound = 1815;

using Bytes = std::span<const std::uint8_t>;

// The bytes of a file, read piece by piece where they are needed. A file can change while it is read
// (an updater rewriting it), so every read may come back short, and the reader copes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The size the file had when it was opened.
  virtual std::uint64_t size() const = 0;
  // Fills `out` from `offset`; false when the file no longer holds all of those bytes.
  virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

// Bytes already in memory.
class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(Bytes bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  Bytes bytes_;
};

// Where a version block lies in its file.
struct BlockExtent {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// The result of looking for a version block: the block (bounded by the file and by the block's own
// length), or the Windows error code that explains why there is none.
struct BlockLookup {
  std::optional<BlockExtent> block;
  std::uint32_t error = 0;
};

// A PE image ("MZ" and a valid PE header) gives its RT_VERSION resource, found through the resource
// directory; any other content gives the first VS_VERSIONINFO block at a 4-byte-aligned offset.
BlockLookup locateVersionBlock(const ByteSource& file);

// GetFileVersionInfoSizeW over a file: the size of its version block, or 0 with `error` set.
std::uint32_t versionBlockSize(const ByteSource& file, std::uint32_t& error);

// GetFileVersionInfoW over a file: copies the first out.size() bytes of the version block. A file that
// no longer holds that much of the block (it changed since its size was taken) fails with
// ERROR_HANDLE_EOF.
bool copyVersionBlock(const ByteSource& file, std::span<std::uint8_t> out, std::uint32_t& error);

// The value of the root block ("\"), as VerQueryValueW answers it: false for a block that is not a
// well-formed VS_VERSIONINFO; otherwise the value, which may be empty.
bool queryRootValue(Bytes block, Bytes& value);

}  // namespace lum::file_system::internals
