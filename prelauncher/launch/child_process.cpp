#include "prelauncher/launch/child_process.h"

#include <QFile>

#include "foundation/processes/child_start.h"
#include "foundation/strings/local_bytes.h"

namespace lum::prelauncher_application {
namespace {

// Whether the null device can be opened (and is not made by trying); QProcess fails the whole start
// where it cannot.
bool nullDeviceOpens() {
  QFile nullDevice(QProcess::nullDevice());
  return nullDevice.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
}

// A QProcess whose program inherits nothing of the pre-launcher but its environment: the null device for
// its standard streams, or our own where there is none (a program left running must never write into a
// pipe that nobody reads, or that is gone with us), no descriptor above 2, an empty signal mask and
// default signal actions.
class IsolatedProcess final : public QProcess {
 public:
  IsolatedProcess() {
    if (nullDeviceOpens()) {
      setStandardInputFile(QProcess::nullDevice());
      setStandardOutputFile(QProcess::nullDevice());
      setStandardErrorFile(QProcess::nullDevice());
    } else {
      setInputChannelMode(QProcess::ForwardedInputChannel);
      setProcessChannelMode(QProcess::ForwardedChannels);
    }
  }

 protected:
  // Runs in the child between fork and exec.
  void setupChildProcess() override { process_launching::resetInheritedStateInChild(); }
};

}  // namespace

void ChildProcessDeleter::operator()(QProcess* process) const noexcept {
  if (process == nullptr || isStillRunning(*process)) return;
  process->deleteLater();
}

ChildProcess makeChildProcess() { return ChildProcess(new IsolatedProcess()); }

ChildProcess makeChildProcess(const file_system::Path& folder, const QString& programName) {
  ChildProcess process = makeChildProcess();
  process->setWorkingDirectory(fundamentals::fromLocalBytes(folder.string()));
  const file_system::Path program = folder / fundamentals::toLocalBytes(programName);
  process->setProgram(fundamentals::fromLocalBytes(program.string()));
  return process;
}

bool isStillRunning(const QProcess& process) { return process.state() != QProcess::NotRunning; }

}  // namespace lum::prelauncher_application
