#include "foundation/environment/wine_version.h"

namespace lum::environment {

// A native Linux process has no WINE loader underneath it.
const WineVersion& wineVersion() {
  static const WineVersion version;
  return version;
}

}  // namespace lum::environment
