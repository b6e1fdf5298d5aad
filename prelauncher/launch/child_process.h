#pragma once

#include <QProcess>
#include <QString>
#include <chrono>
#include <memory>

#include "foundation/file_system/path.h"
#include "prelauncher/launch/launcher_program_interface.h"

namespace lum::prelauncher_application {

// How long a separate program may take to start, and how long the pre-launcher waits for it to finish.
struct ChildProcessWaits {
  std::chrono::milliseconds start;
  std::chrono::milliseconds finish;
};

inline constexpr ChildProcessWaits kLauncherCommandWaits{launcher_interface::launcherCommandStartTimeout,
                                                         launcher_interface::launcherCommandFinishTimeout};
inline constexpr ChildProcessWaits kInstallerWaits{launcher_interface::installerStartTimeout,
                                                   launcher_interface::installerFinishTimeout};
inline constexpr ChildProcessWaits kLegacyUninstallerWaits{
    launcher_interface::legacyUninstallerStartTimeout, launcher_interface::legacyUninstallerFinishTimeout};

// Releases a QProcess with deleteLater (the pass runs no event loop, so nothing is destroyed during it).
// A process whose program still runs is left alone instead: destroying a QProcess kills its program, and
// the pre-launcher never stops a program it waited for.
struct ChildProcessDeleter {
  void operator()(QProcess* process) const noexcept;
};

// A QProcess on the heap without a parent.
using ChildProcess = std::unique_ptr<QProcess, ChildProcessDeleter>;

// A process whose program gets the null device for its standard streams (our own where there is no null
// device), no other descriptor of ours, an empty signal mask and default signal actions, so that one left
// running never blocks on or dies by a pipe to the pre-launcher. Reading its output gives nothing.
ChildProcess makeChildProcess();

// makeChildProcess for the program `programName` in `folder`, with that folder as its working folder;
// not yet started.
ChildProcess makeChildProcess(const file_system::Path& folder, const QString& programName);

// Whether the program of `process` has started and not yet ended.
bool isStillRunning(const QProcess& process);

}  // namespace lum::prelauncher_application
