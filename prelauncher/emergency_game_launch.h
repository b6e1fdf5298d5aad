#pragma once

#include <QStringList>
#include <string>

#include "foundation/file_system/path.h"
#include "prelauncher/crash_handler.h"

namespace lum::crash_handling {

// The crash function that main stores in the crash handler: starts the game's fallback executable with
// the forwarded arguments (unless this pass already started the game or the launcher), then reports the
// crash. Keeps `argc` and `argv` to build an application when none exists at the time of the crash.
CrashHandler::Handler emergencyLaunchGame(int& argc, char** argv);

namespace internals {

// Starts the fallback executable of the configuration in `gameFolder` with the forwarded ones of
// `arguments` (the process's argument list). Any failure of the start itself is logged and does not leave,
// so that the report still goes out. Returns the game identifier, "Unknown" without a configuration.
std::string startFallbackGame(const file_system::Path& gameFolder, const QStringList& arguments);

}  // namespace internals

}  // namespace lum::crash_handling
