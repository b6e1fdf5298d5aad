/*
 * Reads the version block of a file and turns its fixed record into a four-part version.
 * getFileVersion fetches the block through the size and read calls of a VersionInfoApi, locates
 * the root value in it and checks length and signature before handing the record out. Failures
 * detected here are thrown as FileError with the path and a reason.
 */
#include "foundation/platform/file_version.h"

#include <fmt/format.h>

#include <cstring>

#include "foundation/file_system/file_system_errors.h"
#include "foundation/platform/version_info_api.h"
#include "foundation/platform/version_resource.h"

namespace lum::file_system {

namespace internals {

std::vector<std::uint8_t> readVersionInfo(const std::string& path, const VersionInfoApi& api) {
  std::uint32_t error = 0;
  // A size of 0 is the failure sign of this call, and `error` then says why.
  const std::uint32_t size = api.size(path, error);
  if (size == 0) {
    throw FileError(path, fmt::format("Failed to get file version information size, error {}.", error));
  }
  // Zero-filled, so if the read delivers fewer bytes than the size announced, the rest is defined.
  std::vector<std::uint8_t> block(size, 0);
  if (!api.read(path, block, error)) {
    throw FileError(path, fmt::format("Failed to get version information, error {}.", error));
  }
  return block;
}

}  // namespace internals

std::vector<std::uint8_t> readVersionInfo(const std::string& path) {
  return internals::readVersionInfo(path, internals::platformVersionInfoApi());
}

FixedFileInfo getFileVersion(const std::string& path) {
  const std::vector<std::uint8_t> block = readVersionInfo(path);
  internals::Bytes value;
  if (!internals::queryRootValue(block, value)) {
    throw FileError(path, "The file contains an invalid version resource.");
  }
  // A well-formed block may carry no value, which is reported differently from a damaged one.
  if (value.empty()) throw FileError(path, "No version information found.");
  // A record cut short would be read past its end.
  if (value.size() < sizeof(FixedFileInfo)) {
    throw FileError(path, "The file contains an invalid version resource.");
  }
  // Copied rather than cast, since the bytes need not be aligned for the record. A value longer
  // than 52 bytes is accepted and its tail ignored.
  FixedFileInfo info;
  std::memcpy(&info, value.data(), sizeof(info));
  if (info.signature != kFixedFileInfoSignature) {
    throw FileError(path,
                    fmt::format("Unexpected signature in the version information '{}'.", info.signature));
  }
  return info;
}

// Each 32-bit half holds two parts: 0x00070003 and 0x000100FA give 7.3.1.250.
fundamentals::Version fileVersionOf(const FixedFileInfo& info) {
  return fundamentals::Version{static_cast<std::uint16_t>(info.fileVersionMs >> 16),
                               static_cast<std::uint16_t>(info.fileVersionMs & 0xFFFFu),
                               static_cast<std::uint16_t>(info.fileVersionLs >> 16),
                               static_cast<std::uint16_t>(info.fileVersionLs & 0xFFFFu)};
}

}  // namespace lum::file_system
