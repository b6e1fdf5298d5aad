#pragma once

#include "foundation/file_system/path.h"
#include "foundation/fundamentals/optional.h"

namespace lum::environment {

// Sets up the process-wide problem-report sender of this program: reports of the "ZODazodezar"
// application on the store client's update channel, posted to the metrics collector of the current
// environment with this program's user agent. When `certificates` names an existing file, its CA
// certificates are loaded (once per process) before the first post, so that the post trusts them; while
// that file does not load, every post fails with the reason and sends nothing.
void initialiseProblemReportSender(const bool& enabled,
                                   const fundamentals::Optional<file_system::Path>& certificates);

}  // namespace lum::environment
