#include <unistd.h>

#include <cerrno>

#include "foundation/logging/log.h"
#include "foundation/processes/handle.h"

namespace lum::process_launching {

void closeHandle(NativeHandle& handle) noexcept {
  if (handle == invalidHandleValue) return;
  const NativeHandle closing = handle;
  handle = invalidHandleValue;
  // Linux releases the descriptor even when close reports EINTR, so it is never retried.
  if (::close(closing) != 0) service_library::logError("Failed to close handle: error {}.", errno);
}

}  // namespace lum::process_launching
