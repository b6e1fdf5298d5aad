#pragma once

#include <cstdint>

namespace lum::fundamentals::internals {

// Hands the name to the operating system, shortened where the system limits its length.
void setKernelThreadName(std::uint32_t threadId, const char* name) noexcept;

}  // namespace lum::fundamentals::internals
