#pragma once

#include <array>
#include <cstdint>

// A VS_VERSIONINFO block as native test programs carry it, so that the file-version reader finds their
// version: wLength, wValueLength, wType, the UTF-16LE key "VS_VERSION_INFO" with its zero, padding to
// 4 bytes, then the 52-byte VS_FIXEDFILEINFO. The file and product versions are both major.minor.patch.build.
//
// A program embeds one with LUM_TESTING_EMBED_VERSION(4, 2, 0, 4) at namespace scope.
namespace lum::testing {

inline constexpr std::size_t kVersionBlockSize = 92;
using VersionBlock = std::array<std::uint8_t, kVersionBlockSize>;

namespace version_block_internals {

constexpr void putU16(VersionBlock& block, std::size_t offset, std::uint32_t value) {
  block[offset] = static_cast<std::uint8_t>(value & 0xFFu);
  block[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFFu);
}

constexpr void putU32(VersionBlock& block, std::size_t offset, std::uint32_t value) {
  putU16(block, offset, value & 0xFFFFu);
  putU16(block, offset + 2, value >> 16);
}

}  // namespace version_block_internals

constexpr VersionBlock makeVersionBlock(std::uint16_t major, std::uint16_t minor, std::uint16_t patch,
                                        std::uint16_t build) {
  using version_block_internals::putU16;
  using version_block_internals::putU32;
  constexpr char kKey[] = "VS_VERSION_INFO";
  constexpr std::size_t kValueOffset = 40;  // 6 header bytes + 32 key bytes, padded to 4
  VersionBlock block{};
  putU16(block, 0, kVersionBlockSize);  // wLength
  putU16(block, 2, 52);                 // wValueLength
  putU16(block, 4, 0);                  // wType: binary
  for (std::size_t i = 0; i < sizeof(kKey); ++i) putU16(block, 6 + 2 * i, static_cast<std::uint8_t>(kKey[i]));
  const std::uint32_t versionMs = (std::uint32_t{major} << 16) | minor;
  const std::uint32_t versionLs = (std::uint32_t{patch} << 16) | build;
  const std::uint32_t fields[13] = {
      0xFEEF04BDu,             // signature
      0x00010000u,             // structure version
      versionMs,   versionLs,  // file version
      versionMs,   versionLs,  // product version
      0x3Fu,                   // file flags mask
      0,                       // file flags
      0x00040004u,             // VOS_NT_WINDOWS32
      1,                       // VFT_APP
      0,                       // subtype
      0,           0,          // date
  };
  for (std::size_t i = 0; i < 13; ++i) putU32(block, kValueOffset + 4 * i, fields[i]);
  return block;
}

}  // namespace lum::testing

// Defines a 4-byte-aligned constant that the compiler and linker keep in the program's image.
#define LUM_TESTING_EMBED_VERSION(major, minor, patch, build)                                     \
  [[gnu::used]] alignas(4) static constexpr ::lum::testing::VersionBlock lumTestingVersionBlock = \
      ::lum::testing::makeVersionBlock(major, minor, patch, build)
