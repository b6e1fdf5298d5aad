#pragma once

#include <string>

#include "foundation/processes/pid.h"

namespace lum::process_launching {

Pid currentPid();

// Whether the process exists and has not ended (a zombie has ended). Never throws; when the answer
// cannot be found out it logs the failure and answers true: doubt counts as running.
bool isProcessRunning(Pid pid) noexcept;

// The UTF-8 path of the process's executable, of any length. An image that was deleted while the
// process runs keeps its former path. Throws NonExistentProcessError when the process has ended,
// ProcessError when the path cannot be read.
std::string processPath(Pid pid);

}  // namespace lum::process_launching
