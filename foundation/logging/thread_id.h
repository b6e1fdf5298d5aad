#pragma once

#include <cstdint>

namespace lum::service_library {

// The operating system's numeric identifier of the calling thread.
std::uint64_t currentThreadId() noexcept;

}  // namespace lum::service_library
