#include "prelauncher/launch/launcher_program_interface.h"

namespace lum::launcher_interface {

QStringList setupArguments() { return {"/VERYSILENT", "/LOG", "/NORESTART", "/FORCECLOSEAPPLICATIONS"}; }

QStringList msiexecArguments(const QString& package, const QString& logFile) {
  return {"/package", package, "/quiet", "/norestart", "/log", logFile};
}

QStringList legacyUninstallerArguments() { return {"/VERYSILENT"}; }

}  // namespace lum::launcher_interface
