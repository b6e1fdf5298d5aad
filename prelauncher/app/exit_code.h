#pragma once

namespace lum::prelauncher {

// How a pass ended; main returns it as the process exit code (on Linux the parent sees the negative codes
// as 255 ... 252). After each failure the game was started directly instead.
enum ExitCode : int {
  // The launcher was started, verification was asked, or a skip started the game.
  kSucceeded = 0,
  kInstallingFailed = -1,
  kVerifyingFailed = -2,
  kStartingLauncherFailed = -3,
  // A skip was asked and the game could not be started.
  kSkippedWithoutGame = -4,
};

}  // namespace lum::prelauncher
