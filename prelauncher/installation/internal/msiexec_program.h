#pragma once

#include <QString>

namespace lum::prelauncher_application::internals {

// The Windows Installer program in the system folder.
QString msiexecProgram();

}  // namespace lum::prelauncher_application::internals
