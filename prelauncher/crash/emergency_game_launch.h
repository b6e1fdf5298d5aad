#pragma once

#include <QStringList>
#include <functional>
#include <string>

#include "foundation/file_system/path.h"
#include "foundation/processes/child_start.h"
#include "prelauncher/configuration/launcher_configuration.h"
#include "prelauncher/crash/crash_handler.h"

namespace lum::crash_handling {

// The crash function that main stores in the crash handler: starts the game's fallback executable with
// the forwarded arguments (unless this pass already started the game or the launcher), then sends the
// crash report (sendCrashReport) trusting the launcher's CA certificates. Keeps `argc` and `argv` to build
// an application when none exists at the time of the crash.
CrashHandler::Handler emergencyLaunchGame(int& argc, char** argv);

// Once the pass has read the configuration: prepares the start of its fallback executable in
// `gameFolder` with `forwardedArguments`, which the crash handlers then run first, before they allocate,
// log or take a lock, so that the game still starts when the crash struck inside the allocator or the
// logger. Without an executable under the fallback key nothing is prepared, and the crash function goes
// its usual way. Never throws.
void prepareFallbackGame(const file_system::Path& gameFolder,
                         const configuration::LauncherConfiguration& configuration,
                         const QStringList& forwardedArguments) noexcept;

namespace internals {

// Sends the report of a crash: type, failure reason, stack trace, game identifier, CA certificates file.
using CrashReportFunction =
    std::function<void(CrashHandler::CrashType, const std::string&, const fundamentals::Optional<std::string>&,
                       const std::string&, const fundamentals::Optional<file_system::Path>&)>;

// As above, reporting through `report`.
CrashHandler::Handler emergencyLaunchGame(int& argc, char** argv, CrashReportFunction report);

// The launcher's "resources/certificates.pem"; none when the launcher's folders are unknown.
fundamentals::Optional<file_system::Path> launcherCertificatesFile();

// How the start of the prepared fallback game went at a crash; not attempted when none was prepared, the
// game or the launcher had been started already, or the outcome was taken before.
struct PreparedGameStart {
  bool attempted = false;
  process_launching::ChildStart start;
};

// Starts the prepared fallback game, at most once per process and only while neither the game nor the
// launcher has been started, with calls that a signal handler may make only: no allocation, no lock, no
// logging. The crash handlers call it first; its outcome waits in atomics for takePreparedGameStart.
void startPreparedFallbackGame() noexcept;

// The outcome of startPreparedFallbackGame that nobody has taken yet, so that it is logged once.
PreparedGameStart takePreparedGameStart() noexcept;

// Logs how the prepared start went, then reads the configuration in `gameFolder`. Unless the prepared
// start was attempted, starts its fallback executable with the forwarded ones of `arguments` (the
// process's argument list). Any failure of the start itself is logged and does not leave, so that the
// report still goes out. Returns the game identifier, "Unknown" without a configuration.
std::string startFallbackGame(const file_system::Path& gameFolder, const QStringList& arguments,
                              const PreparedGameStart& prepared = {});

}  // namespace internals

}  // namespace lum::crash_handling
