#include "prelauncher/program_meta_types.h"

#include "foundation/fundamentals/register_meta_types.h"
#include "http/meta_types.h"
#include "prelauncher/identifier_meta_types.h"

namespace lum::prelauncher {

void registerProgramMetaTypes() {
  fundamentals::registerMetaTypes();
  http::registerMetaTypes();
  // The problem reports' identifier joins these once the problem-report sender exists.
  environment::registerIdentifierMetaTypes();
}

}  // namespace lum::prelauncher
