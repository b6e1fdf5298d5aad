/*
 * Asks the kernel for the thread's id and widens it to 64 bits.
 */
#include "foundation/logging/thread_id.h"

#include <unistd.h>

namespace lum::service_library {

std::uint64_t currentThreadId() noexcept { return static_cast<std::uint64_t>(::gettid()); }

}  // namespace lum::service_library
