#pragma once

#include <QString>
#include <string>

#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/supported_platform.h"

namespace lum::prelauncher {

// "non-initial-launch.json" in the launcher's configuration folder, computed on first use. Throws
// environment::LauncherFoldersUnavailable when the launcher's folders are unknown.
const std::string& nonInitialLaunchFilePath();

// The file another program of the launcher family leaves to say that the next start of a game on a
// platform is not its initial launch. The pre-launcher only reads it.
class NonInitialLaunchFile {
 public:
  struct Contents {
    QString gameId;
    fundamentals::SupportedPlatform platform;
  };

  explicit NonInitialLaunchFile(std::string path);

  // The game and platform the file names; empty when there is no file. Throws
  // error_handling::TracedError when the file exists but cannot be used.
  fundamentals::Optional<Contents> read();
  // Forgets what was read.
  void clear();

  const std::string& path() const noexcept { return path_; }
  const fundamentals::Optional<QString>& gameId() const noexcept { return gameId_; }
  const fundamentals::Optional<fundamentals::SupportedPlatform>& platform() const noexcept {
    return platform_;
  }

 private:
  std::string path_;
  fundamentals::Optional<QString> gameId_;
  fundamentals::Optional<fundamentals::SupportedPlatform> platform_;
};

}  // namespace lum::prelauncher
