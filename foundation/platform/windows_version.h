#pragma once

namespace lum::process_launching {

// Whether the system is Windows Vista (major version 6) or later; never on other systems.
bool isWindowsVistaOrLater();

}  // namespace lum::process_launching
