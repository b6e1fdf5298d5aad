#pragma once

#include <cstdint>

namespace lum::process_launching {

// A process identifier; fmt writes it as an unsigned 32-bit integer.
using Pid = std::uint32_t;

}  // namespace lum::process_launching
