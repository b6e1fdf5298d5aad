#include "foundation/platform/version_resource.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace lum::file_system::internals {
namespace {

constexpr std::uint32_t kResourceTypeVersion = 16;  // RT_VERSION
constexpr std::uint32_t kVersionInfoId = 1;         // VS_VERSION_INFO
constexpr std::uint32_t kHighBit = 0x80000000u;

// The key is compared unit by unit against a narrow text, so that this reader's own image never holds
// the UTF-16 key that the aligned scan looks for.
constexpr char kKey[] = "VS_VERSION_INFO";
// 16 units: the 15 characters and the zero, or 32 bytes in UTF-16.
constexpr std::size_t kKeyUnits = sizeof(kKey);  // with the terminating zero
constexpr std::uint64_t kKeyOffset = 6;          // after wLength, wValueLength, wType
// The value starts at the next multiple of four after the key: 6 + 32 = 38 is rounded up to 40.
constexpr std::uint64_t kValueOffset = (kKeyOffset + 2 * kKeyUnits + 3) / 4 * 4;

// A stretch of a file; reads stay inside it and go to the file only for the bytes they need.
class Window {
 public:
  Window(const ByteSource& source, std::uint64_t start, std::uint64_t size)
      : source_(&source), start_(start), size_(size) {}
  static Window whole(const ByteSource& source) { return {source, 0, source.size()}; }

  std::uint64_t start() const { return start_; }
  std::uint64_t size() const { return size_; }

  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (offset > size_ || size_ - offset < out.size()) return false;
    return source_->read(start_ + offset, out);
  }

  // The `count` bytes from `offset`, which the window holds.
  Window sub(std::uint64_t offset, std::uint64_t count) const { return {*source_, start_ + offset, count}; }

 private:
  const ByteSource* source_;
  std::uint64_t start_;
  std::uint64_t size_;
};

bool readU16(const Window& bytes, std::uint64_t offset, std::uint16_t& value) {
  std::array<std::uint8_t, 2> raw{};
  if (!bytes.read(offset, raw)) return false;
  value = static_cast<std::uint16_t>(raw[0] | (raw[1] << 8));
  return true;
}

bool readU32(const Window& bytes, std::uint64_t offset, std::uint32_t& value) {
  std::array<std::uint8_t, 4> raw{};
  if (!bytes.read(offset, raw)) return false;
  value = static_cast<std::uint32_t>(raw[0]) | (static_cast<std::uint32_t>(raw[1]) << 8) |
          (static_cast<std::uint32_t>(raw[2]) << 16) | (static_cast<std::uint32_t>(raw[3]) << 24);
  return true;
}

bool hasKeyAt(const Window& bytes, std::uint64_t offset) {
  std::array<std::uint8_t, 2 * kKeyUnits> raw{};
  if (!bytes.read(offset, raw)) return false;
  for (std::size_t i = 0; i < kKeyUnits; ++i) {
    if (raw[2 * i] != static_cast<std::uint8_t>(kKey[i]) || raw[2 * i + 1] != 0) return false;
  }
  return true;
}

// The fields of a 40-byte section header that are needed to turn an address in the loaded image
// into a file offset.
struct Section {
  std::uint32_t virtualAddress;
  std::uint32_t virtualSize;
  std::uint32_t rawSize;
  std::uint32_t rawOffset;
};

// Only what the resource lookup needs of a PE image.
struct PeImage {
  // Stays 0 when the image has no resource directory, which the lookup reports as missing data.
  std::uint32_t resourceRva = 0;
  std::uint32_t resourceSize = 0;
  std::uint64_t sectionTable = 0;
  std::uint16_t sectionCount = 0;
};

std::optional<PeImage> parsePeHeaders(const Window& file) {
  std::array<std::uint8_t, 2> magicBytes{};
  if (file.size() < 0x40 || !file.read(0, magicBytes) || magicBytes[0] != 'M' || magicBytes[1] != 'Z') {
    return std::nullopt;
  }
  std::uint32_t peOffset = 0;
  std::uint32_t signature = 0;
  if (!readU32(file, 0x3C, peOffset) || !readU32(file, peOffset, signature) || signature != 0x00004550u) {
    return std::nullopt;
  }
  const std::uint64_t coffHeader = std::uint64_t{peOffset} + 4;
  const std::uint64_t optionalHeader = coffHeader + 20;
  PeImage image;
  std::uint16_t optionalHeaderSize = 0;
  std::uint16_t magic = 0;
  if (!readU16(file, coffHeader + 2, image.sectionCount) ||
      !readU16(file, coffHeader + 16, optionalHeaderSize) || !readU16(file, optionalHeader, magic)) {
    return std::nullopt;
  }
  std::uint64_t directoryCountOffset = 0;
  if (magic == 0x10b) {
    directoryCountOffset = 92;
  } else if (magic == 0x20b) {
    directoryCountOffset = 108;
  } else {
    return std::nullopt;
  }
  std::uint32_t directoryCount = 0;
  if (directoryCountOffset + 4 > optionalHeaderSize ||
      !readU32(file, optionalHeader + directoryCountOffset, directoryCount)) {
    return std::nullopt;
  }
  image.sectionTable = optionalHeader + optionalHeaderSize;
  if (image.sectionTable + 40ull * image.sectionCount > file.size()) return std::nullopt;

  // The resource table is data directory 2, eight bytes per directory.
  const std::uint64_t resourceDirectory = directoryCountOffset + 4 + 2 * 8;
  if (directoryCount > 2 && resourceDirectory + 8 <= optionalHeaderSize) {
    readU32(file, optionalHeader + resourceDirectory, image.resourceRva);
    readU32(file, optionalHeader + resourceDirectory + 4, image.resourceSize);
  }
  return image;
}

std::optional<Section> sectionOf(const Window& file, const PeImage& image, std::uint32_t rva) {
  for (std::uint16_t i = 0; i < image.sectionCount; ++i) {
    const std::uint64_t entry = image.sectionTable + 40ull * i;
    Section section{};
    readU32(file, entry + 8, section.virtualSize);
    readU32(file, entry + 12, section.virtualAddress);
    readU32(file, entry + 16, section.rawSize);
    readU32(file, entry + 20, section.rawOffset);
    const std::uint64_t extent = std::max(section.virtualSize, section.rawSize);
    if (rva >= section.virtualAddress && rva - section.virtualAddress < extent) return section;
  }
  return std::nullopt;
}

// The raw data of the section that holds `rva`, from `rva` to the end of that section in the file.
std::optional<Window> sectionBytesFrom(const Window& file, const PeImage& image, std::uint32_t rva) {
  const auto section = sectionOf(file, image, rva);
  if (!section) return std::nullopt;
  const std::uint64_t start = std::uint64_t{section->rawOffset} + (rva - section->virtualAddress);
  const std::uint64_t rawEnd =
      std::min<std::uint64_t>(std::uint64_t{section->rawOffset} + section->rawSize, file.size());
  if (start > rawEnd) return std::nullopt;
  return file.sub(start, rawEnd - start);
}

// The `size` bytes at `rva`, when the file holds all of them.
std::optional<Window> bytesAt(const Window& file, const PeImage& image, std::uint32_t rva, std::uint64_t size) {
  const auto bytes = sectionBytesFrom(file, image, rva);
  if (!bytes || bytes->size() < size) return std::nullopt;
  return bytes->sub(0, size);
}

// How one tree level chooses its entry: the given id or nothing, the given id or else the first,
// or simply the first.
enum class Pick { kId, kPreferredIdOrFirst, kFirst };

// No target without `malformed` means that the directory was readable but held no suitable entry.
struct EntryLookup {
  std::optional<std::uint32_t> target;  // OffsetToData of the entry taken
  bool malformed = false;
};

// One level of the resource tree: the directory at `offset` of the resource section.
EntryLookup findEntry(const Window& resources, std::uint64_t offset, Pick pick, std::uint32_t id) {
  std::uint16_t named = 0;
  std::uint16_t ids = 0;
  if (!readU16(resources, offset + 12, named) || !readU16(resources, offset + 14, ids)) return {{}, true};
  const std::uint32_t count = std::uint32_t{named} + ids;
  std::optional<std::uint32_t> first;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t name = 0;
    std::uint32_t target = 0;
    const std::uint64_t entry = offset + 16 + 8ull * i;
    if (!readU32(resources, entry, name) || !readU32(resources, entry + 4, target)) return {{}, true};
    if (!first) first = target;
    const bool matches = (name & kHighBit) == 0 && name == id;
    if (pick != Pick::kFirst && matches) return {target, false};
  }
  if (pick == Pick::kId) return {};
  return {first, false};
}

BlockLookup findVersionResource(const Window& file, const PeImage& image) {
  if (image.resourceRva == 0 || image.resourceSize == 0) return {{}, kErrorResourceDataNotFound};
  // Offsets inside the resource tree are relative to its start; the section bounds them.
  const auto resources = sectionBytesFrom(file, image, image.resourceRva);
  if (!resources) return {{}, kErrorResourceDataNotFound};

  // Three levels: type, then name, then language; the first two lead to subdirectories.
  const std::array<std::pair<Pick, std::uint32_t>, 3> levels{
      {{Pick::kId, kResourceTypeVersion}, {Pick::kPreferredIdOrFirst, kVersionInfoId}, {Pick::kFirst, 0}}};
  const std::array<std::uint32_t, 3> missing{kErrorResourceTypeNotFound, kErrorResourceNameNotFound,
                                             kErrorResourceLangNotFound};
  std::uint64_t offset = 0;
  for (std::size_t level = 0; level < levels.size(); ++level) {
    const auto found = findEntry(*resources, offset, levels[level].first, levels[level].second);
    if (found.malformed) return {{}, kErrorResourceDataNotFound};
    if (!found.target) return {{}, missing[level]};
    const bool isDirectory = (*found.target & kHighBit) != 0;
    if (isDirectory != (level + 1 < levels.size())) return {{}, kErrorResourceDataNotFound};
    offset = *found.target & ~kHighBit;
  }

  std::uint32_t dataRva = 0;
  std::uint32_t dataSize = 0;
  if (!readU32(*resources, offset, dataRva) || !readU32(*resources, offset + 4, dataSize)) {
    return {{}, kErrorResourceDataNotFound};
  }
  const auto data = bytesAt(file, image, dataRva, dataSize);
  if (!data) return {{}, kErrorResourceDataNotFound};
  return {BlockExtent{data->start(), data->size()}, 0};
}

// Read in chunks, so that a large file without a block costs one buffer, not its size.
BlockLookup scanForAlignedBlock(const ByteSource& file) {
  constexpr std::uint64_t kHeaderAndKey = kKeyOffset + 2 * kKeyUnits;
  constexpr std::size_t kChunk = 64 * 1024;  // a multiple of 4, so chunks start aligned
  std::vector<std::uint8_t> chunk(kChunk);
  std::uint64_t offset = 0;  // the next aligned offset to look at
  while (offset + kHeaderAndKey <= file.size()) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, file.size() - offset));
    const std::span<std::uint8_t> bytes(chunk.data(), count);
    // The file got shorter than it was: what is left of it holds no block this scan can trust.
    if (!file.read(offset, bytes)) return {{}, kErrorResourceDataNotFound};
    const MemoryByteSource memory(bytes);
    const Window window = Window::whole(memory);
    std::uint64_t local = 0;
    for (; local + kHeaderAndKey <= count; local += 4) {
      std::uint16_t length = 0;
      std::uint16_t type = 0;
      readU16(window, local, length);
      readU16(window, local + 4, type);
      // A block is at least its header and key long, and its type is binary (0) or text (1).
      if (length < kHeaderAndKey || type > 1 || !hasKeyAt(window, local + kKeyOffset)) continue;
      const std::uint64_t start = offset + local;
      return {BlockExtent{start, std::min<std::uint64_t>(length, file.size() - start)}, 0};
    }
    offset += local;
  }
  return {{}, kErrorResourceDataNotFound};
}

}  // namespace

bool MemoryByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset > bytes_.size() || bytes_.size() - offset < out.size()) return false;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
  return true;
}

BlockLookup locateVersionBlock(const ByteSource& file) {
  const Window whole = Window::whole(file);
  if (const auto image = parsePeHeaders(whole)) return findVersionResource(whole, *image);
  return scanForAlignedBlock(file);
}

std::uint32_t versionBlockSize(const ByteSource& file, std::uint32_t& error) {
  const BlockLookup lookup = locateVersionBlock(file);
  if (!lookup.block) {
    error = lookup.error;
    return 0;
  }
  if (lookup.block->size == 0) {
    error = kErrorResourceDataNotFound;
    return 0;
  }
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(lookup.block->size, std::numeric_limits<std::uint32_t>::max()));
}

bool copyVersionBlock(const ByteSource& file, std::span<std::uint8_t> out, std::uint32_t& error) {
  const BlockLookup lookup = locateVersionBlock(file);
  if (!lookup.block) {
    error = lookup.error;
    return false;
  }
  // A block shorter than the size asked for was cut by a change of the file since the size was taken.
  if (lookup.block->size < out.size() || !file.read(lookup.block->offset, out)) {
    error = kErrorHandleEof;
    return false;
  }
  return true;
}

bool queryRootValue(Bytes bytes, Bytes& value) {
  const MemoryByteSource memory(bytes);
  const Window block = Window::whole(memory);
  std::uint16_t length = 0;
  std::uint16_t valueLength = 0;
  if (!readU16(block, 0, length) || !readU16(block, 2, valueLength)) return false;
  if (length > block.size() || length < kKeyOffset + 2 * kKeyUnits || !hasKeyAt(block, kKeyOffset)) {
    return false;
  }
  if (valueLength == 0) {
    value = {};
    return true;
  }
  if (kValueOffset + valueLength > length) return false;
  value = bytes.subspan(kValueOffset, valueLength);
  return true;
}

}  // namespace lum::file_system::internals
