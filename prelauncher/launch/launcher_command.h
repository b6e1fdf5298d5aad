#pragma once

#include <QProcess>
#include <string>

#include "prelauncher/launch/child_process.h"

// The commands the pre-launcher gives the installed launcher (verification, data migration): each runs
// the launcher in its install folder and is judged by how it exits.
namespace lum::prelauncher_application {

// "<error string> (code: <QProcess::error number>)".
std::string processErrorText(const QProcess& process);

// Waits for a started command and judges it: success for a normal exit with code 0 or a command still
// running after the finish wait (which is left running); LauncherVerificationFailed when it did not
// start, crashed or exited with another code.
void waitForLauncherCommand(QProcess& process, const ChildProcessWaits& waits = kLauncherCommandWaits);

}  // namespace lum::prelauncher_application
