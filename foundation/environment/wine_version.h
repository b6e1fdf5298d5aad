#pragma once

#include <string>

namespace lum::environment {

// Whether the process runs under WINE, and its version text when it does.
struct WineVersion {
  bool isWine = false;
  std::string version;
};

// Detected on the first call (thread-safe), then kept for the process.
const WineVersion& wineVersion();

}  // namespace lum::environment
