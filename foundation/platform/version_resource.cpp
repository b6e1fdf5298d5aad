/*
 * Finds the version block in the bytes of a file and the root value inside such a block. A file
 * with valid PE headers is searched through its resource tree, from type to name to language;
 * other files are scanned at every fourth byte for a block header followed by the key. The results
 * are views into the bytes passed in, so those must outlive them. Numbers are read by helpers that
 * refuse offsets beyond the end, which lets the lookup follow offsets taken from the file itself.
 */
#include "foundation/platform/version_resource.h"

#include <algorithm>
#include <array>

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

// The offset is compared first so that the subtraction cannot wrap. At offset 7 of 8 bytes only
// one is left and the read is refused, with `value` unchanged.
bool readU16(Bytes bytes, std::uint64_t offset, std::uint16_t& value) {
  if (offset > bytes.size() || bytes.size() - offset < 2) return false;
  value = static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
  return true;
}

// Each byte is widened before its shift, because shifting a promoted int by 24 could reach the
// sign bit.
bool readU32(Bytes bytes, std::uint64_t offset, std::uint32_t& value) {
  if (offset > bytes.size() || bytes.size() - offset < 4) return false;
  value = static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
          (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
          (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
  return true;
}

// Expects each character as a low byte followed by a zero byte. The terminator is compared too, so
// a longer key with the same beginning does not match.
bool hasKeyAt(Bytes bytes, std::uint64_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 2 * kKeyUnits) return false;
  for (std::size_t i = 0; i < kKeyUnits; ++i) {
    if (bytes[offset + 2 * i] != static_cast<std::uint8_t>(kKey[i]) || bytes[offset + 2 * i + 1] != 0) {
      return false;
    }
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

// Empty when the headers do not hold together, in which case the caller scans the file instead of
// failing.
std::optional<PeImage> parsePeHeaders(Bytes file) {
  if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') return std::nullopt;
  std::uint32_t peOffset = 0;
  std::uint32_t signature = 0;
  // The four bytes at 0x3C give the offset of the PE header, which starts with "PE" and two zero
  // bytes.
  if (!readU32(file, 0x3C, peOffset) || !readU32(file, peOffset, signature) || signature != 0x00004550u) {
    return std::nullopt;
  }
  // Computed in 64 bits, since an offset near the 32-bit limit taken from the file would otherwise
  // wrap to a small one.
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
  // 0x10b marks a 32-bit image and 0x20b a 64-bit one, whose wider fields move the directory count
  // from 92 to 108.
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
  // Requires the whole table to be in the file, so sectionOf can read its entries without checking
  // each result.
  if (image.sectionTable + 40ull * image.sectionCount > file.size()) return std::nullopt;

  // The resource table is data directory 2, eight bytes per directory.
  const std::uint64_t resourceDirectory = directoryCountOffset + 4 + 2 * 8;
  // With too few directories the resource fields stay 0. The file still counts as an image and is
  // not scanned.
  if (directoryCount > 2 && resourceDirectory + 8 <= optionalHeaderSize) {
    readU32(file, optionalHeader + resourceDirectory, image.resourceRva);
    readU32(file, optionalHeader + resourceDirectory + 4, image.resourceSize);
  }
  return image;
}

std::optional<Section> sectionOf(Bytes file, const PeImage& image, std::uint32_t rva) {
  for (std::uint16_t i = 0; i < image.sectionCount; ++i) {
    const std::uint64_t entry = image.sectionTable + 40ull * i;
    Section section{};
    readU32(file, entry + 8, section.virtualSize);
    readU32(file, entry + 12, section.virtualAddress);
    readU32(file, entry + 16, section.rawSize);
    readU32(file, entry + 20, section.rawOffset);
    // Takes the larger size, so an address may be accepted that has no bytes in the file;
    // sectionBytesFrom sorts that out.
    const std::uint64_t extent = std::max(section.virtualSize, section.rawSize);
    // The first comparison keeps the unsigned subtraction from wrapping for addresses below the
    // section.
    if (rva >= section.virtualAddress && rva - section.virtualAddress < extent) return section;
  }
  return std::nullopt;
}

// The raw data of the section that holds `rva`, from `rva` to the end of that section in the file.
std::optional<Bytes> sectionBytesFrom(Bytes file, const PeImage& image, std::uint32_t rva) {
  const auto section = sectionOf(file, image, rva);
  if (!section) return std::nullopt;
  // For a section at address 0x3000 with raw offset 0x400, address 0x3010 lies at 0x410 in the
  // file.
  const std::uint64_t start = std::uint64_t{section->rawOffset} + (rva - section->virtualAddress);
  const std::uint64_t rawEnd =
      std::min<std::uint64_t>(std::uint64_t{section->rawOffset} + section->rawSize, file.size());
  // Beyond the raw data there is nothing to view. A start exactly at the end gives an empty view
  // instead.
  if (start > rawEnd) return std::nullopt;
  return file.subspan(start, rawEnd - start);
}

// The `size` bytes at `rva`, when the file holds all of them.
std::optional<Bytes> bytesAt(Bytes file, const PeImage& image, std::uint32_t rva, std::uint64_t size) {
  const auto bytes = sectionBytesFrom(file, image, rva);
  if (!bytes || bytes->size() < size) return std::nullopt;
  return bytes->first(size);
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
EntryLookup findEntry(Bytes resources, std::uint64_t offset, Pick pick, std::uint32_t id) {
  // The directory header is 16 bytes long and ends with the counts of named and numbered entries.
  // The entries of eight bytes each follow it.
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
    // A set high bit marks an entry named by a string, which cannot equal a numeric id.
    const bool matches = (name & kHighBit) == 0 && name == id;
    if (pick != Pick::kFirst && matches) return {target, false};
  }
  if (pick == Pick::kId) return {};
  // Still empty for a directory without entries, so the caller reports that level as missing.
  return {first, false};
}

BlockLookup findVersionResource(Bytes file, const PeImage& image) {
  if (image.resourceRva == 0 || image.resourceSize == 0) return {{}, kErrorResourceDataNotFound};
  // Offsets inside the resource tree are relative to its start; the section bounds them.
  const auto resources = sectionBytesFrom(file, image, image.resourceRva);
  if (!resources) return {{}, kErrorResourceDataNotFound};

  // Three levels: type, then name, then language; the first two lead to subdirectories.
  const std::array<std::pair<Pick, std::uint32_t>, 3> levels{
      {{Pick::kId, kResourceTypeVersion}, {Pick::kPreferredIdOrFirst, kVersionInfoId}, {Pick::kFirst, 0}}};
  // The error depends on how deep the search came, in the same order as the levels.
  const std::array<std::uint32_t, 3> missing{kErrorResourceTypeNotFound, kErrorResourceNameNotFound,
                                             kErrorResourceLangNotFound};
  std::uint64_t offset = 0;
  for (std::size_t level = 0; level < levels.size(); ++level) {
    const auto found = findEntry(*resources, offset, levels[level].first, levels[level].second);
    if (found.malformed) return {{}, kErrorResourceDataNotFound};
    if (!found.target) return {{}, missing[level]};
    const bool isDirectory = (*found.target & kHighBit) != 0;
    // The first two levels must lead to a directory and the third to data. Since the loop ends
    // after three levels, a tree that points back to itself cannot keep it running.
    if (isDirectory != (level + 1 < levels.size())) return {{}, kErrorResourceDataNotFound};
    offset = *found.target & ~kHighBit;
  }

  // The data entry holds an image address, not an offset within the tree, so it has to be resolved
  // through the section table again.
  std::uint32_t dataRva = 0;
  std::uint32_t dataSize = 0;
  if (!readU32(*resources, offset, dataRva) || !readU32(*resources, offset + 4, dataSize)) {
    return {{}, kErrorResourceDataNotFound};
  }
  const auto data = bytesAt(file, image, dataRva, dataSize);
  if (!data) return {{}, kErrorResourceDataNotFound};
  return {*data, 0};
}

BlockLookup scanForAlignedBlock(Bytes file) {
  // The bound leaves room for header and key, 38 bytes in all, so the two reads below succeed. A
  // shorter file never enters the loop.
  for (std::uint64_t offset = 0; offset + kKeyOffset + 2 * kKeyUnits <= file.size(); offset += 4) {
    std::uint16_t length = 0;
    std::uint16_t type = 0;
    readU16(file, offset, length);
    readU16(file, offset + 4, type);
    // A block is at least its header and key long, and its type is binary (0) or text (1).
    if (length < kKeyOffset + 2 * kKeyUnits || type > 1 || !hasKeyAt(file, offset + kKeyOffset)) continue;
    // A declared length past the end of the file is cut here rather than refused; queryRootValue
    // later notices that the block is shorter than it claims.
    return {file.subspan(offset, std::min<std::uint64_t>(length, file.size() - offset)), 0};
  }
  return {{}, kErrorResourceDataNotFound};
}

}  // namespace

BlockLookup locateVersionBlock(Bytes file) {
  // An image without a version resource keeps its own error and is not scanned for stray blocks.
  if (const auto image = parsePeHeaders(file)) return findVersionResource(file, *image);
  return scanForAlignedBlock(file);
}

// False means a damaged block, while true with an empty `value` means a sound block without a
// value.
bool queryRootValue(Bytes block, Bytes& value) {
  std::uint16_t length = 0;
  std::uint16_t valueLength = 0;
  if (!readU16(block, 0, length) || !readU16(block, 2, valueLength)) return false;
  // Bytes after the declared length are tolerated, but a length greater than the block is not.
  if (length > block.size() || length < kKeyOffset + 2 * kKeyUnits || !hasKeyAt(block, kKeyOffset)) {
    return false;
  }
  if (valueLength == 0) {
    value = {};
    return true;
  }
  // The value must end within the declared length: a 52-byte record needs a block of at least 40 +
  // 52 = 92 bytes.
  if (kValueOffset + valueLength > length) return false;
  value = block.subspan(kValueOffset, valueLength);
  return true;
}

}  // namespace lum::file_system::internals
