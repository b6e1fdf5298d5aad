#pragma once

#include <QStringList>
#include <functional>
#include <string>

#include "foundation/file_system/path.h"
#include "prelauncher/crash/crash_handler.h"

namespace lum::crash_handling {

// The crash function that main stores in the crash handler: starts the game's fallback executable with
// the forwarded arguments (unless this pass already started the game or the launcher), then sends the
// crash report (sendCrashReport) trusting the launcher's CA certificates. Keeps `argc` and `argv` to build
// an application when none exists at the time of the crash.
CrashHandler::Handler emergencyLaunchGame(int& argc, char** argv);

namespace internals {

// Sends the report of a crash: type, failure reason, stack trace, game identifier, CA certificates file.
using CrashReportFunction =
    std::function<void(CrashHandler::CrashType, const std::string&, const fundamentals::Optional<std::string>&,
                       const std::string&, const fundamentals::Optional<file_system::Path>&)>;

// As above, reporting through `report`.
CrashHandler::Handler emergencyLaunchGame(int& argc, char** argv, CrashReportFunction report);

// The launcher's "resources/certificates.pem"; none when the launcher's folders are unknown.
fundamentals::Optional<file_system::Path> launcherCertificatesFile();

// Starts the fallback executable of the configuration in `gameFolder` with the forwarded ones of
// `arguments` (the process's argument list). Any failure of the start itself is logged and does not leave,
// so that the report still goes out. Returns the game identifier, "Unknown" without a configuration.
std::string startFallbackGame(const file_system::Path& gameFolder, const QStringList& arguments);

}  // namespace internals

}  // namespace lum::crash_handling
