#include <sys/utsname.h>

#include <cstring>

#include "foundation/platform/operating_system.h"
#include "foundation/platform/windows_version.h"

namespace lum::fundamentals {

OsBitness detectOsBitness() {
  if constexpr (sizeof(void*) == 8) return OsBitness::bits64;
  // A 32-bit build may run on a 64-bit kernel, as under WOW64.
  utsname name{};
  if (uname(&name) == 0 && std::strstr(name.machine, "64") != nullptr) return OsBitness::bits64;
  return OsBitness::bits32;
}

}  // namespace lum::fundamentals

namespace lum::process_launching {

bool isWindowsVistaOrLater() { return false; }

}  // namespace lum::process_launching
