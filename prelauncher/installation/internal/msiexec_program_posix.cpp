#include "prelauncher/installation/internal/msiexec_program.h"

#include <QDir>

#include "prelauncher/launch/launcher_program_interface.h"

namespace lum::prelauncher_application::internals {

// The system folder is "$SystemRoot/System32" when SystemRoot is set; otherwise the Windows text stands
// as it is (it cannot run here, so an installation from a package fails and the game is started).
QString msiexecProgram() {
  const QString systemRoot = qEnvironmentVariable("SystemRoot");
  if (systemRoot.isEmpty()) return QString::fromUtf8(launcher_interface::msiexecProgram);
  return QDir::cleanPath(systemRoot + "/System32/msiexec.exe");
}

}  // namespace lum::prelauncher_application::internals
