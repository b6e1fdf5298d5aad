#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace lum::file_system::internals {

// The two platform calls behind readVersionInfo (GetFileVersionInfoSizeW and GetFileVersionInfoW on
// Windows). Each reports failure through `error`, a Windows error code.
struct VersionInfoApi {
  // The size of the version block, or 0 when there is none.
  std::function<std::uint32_t(const std::string& path, std::uint32_t& error)> size;
  // Fills `block` with the version block, cut to its size.
  std::function<bool(const std::string& path, std::span<std::uint8_t> block, std::uint32_t& error)> read;
};

const VersionInfoApi& platformVersionInfoApi();

// readVersionInfo over the given calls, so that tests can fail either of them.
std::vector<std::uint8_t> readVersionInfo(const std::string& path, const VersionInfoApi& api);

}  // namespace lum::file_system::internals
