#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fundamentals/version.h"

namespace lum::file_system {

// The fixed part of a version resource (Windows VS_FIXEDFILEINFO, 52 bytes), fields in this order.
struct FixedFileInfo {
  std::uint32_t signature;  // always 0xFEEF04BD
  std::uint32_t structureVersion;
  std::uint32_t fileVersionMs;
  std::uint32_t fileVersionLs;
  std::uint32_t productVersionMs;
  std::uint32_t productVersionLs;
  std::uint32_t fileFlagsMask;
  std::uint32_t fileFlags;
  std::uint32_t fileOs;
  std::uint32_t fileType;
  std::uint32_t fileSubtype;
  std::uint32_t fileDateMs;
  std::uint32_t fileDateLs;
};
static_assert(sizeof(FixedFileInfo) == 52);

inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BDu;

// The whole version-information block of the file at `path` (UTF-8). Throws FileError.
std::vector<std::uint8_t> readVersionInfo(const std::string& path);

// The fixed version information of the file at `path`. Throws FileError.
FixedFileInfo getFileVersion(const std::string& path);

// The file version: the high and low words of the most significant half, then of the least.
fundamentals::Version fileVersionOf(const FixedFileInfo& info);

}  // namespace lum::file_system
