#include "prelauncher/launch/child_process.h"

namespace lum::prelauncher_application {

void ChildProcessDeleter::operator()(QProcess* process) const noexcept {
  if (process == nullptr || isStillRunning(*process)) return;
  process->deleteLater();
}

ChildProcess makeChildProcess() { return ChildProcess(new QProcess()); }

bool isStillRunning(const QProcess& process) { return process.state() != QProcess::NotRunning; }

}  // namespace lum::prelauncher_application
