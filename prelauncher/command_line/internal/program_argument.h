#pragma once

#include <QStringList>

namespace lum::prelauncher_application::internals {

// Removes the program from the front of the process's argument list, as the platform reports it.
void removeProgramArgument(QStringList& arguments);

}  // namespace lum::prelauncher_application::internals
