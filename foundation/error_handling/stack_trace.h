#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lum::error_handling {

inline constexpr std::uint16_t kMaxStackFrames = 128;
// The capture function and the error's constructor.
inline constexpr std::uint16_t kFramesToSkip = 2;

using StackFrames = std::array<void*, kMaxStackFrames>;

// Stores up to `framesToCapture` return addresses of the calling thread, innermost first, leaving out the
// `framesToSkip` innermost ones (this function counts as the first). Takes no lock and cannot fail;
// returns how many addresses were stored.
std::uint16_t captureStackTrace(void** frames, std::uint16_t framesToCapture,
                                std::uint16_t framesToSkip) noexcept;

// One line per frame, the innermost labelled `frameCount - 1` and the outermost 0:
//   "<label>: <name> @ <file>:<line> - 0x<address>", "<label>: <name> - 0x<address>" or
//   "<label>: UNK - 0x<address>".
// Empty when the symbol handler cannot be initialised, and when called again on a thread that is already
// symbolising (a crash inside symbolisation must not deadlock the crash path).
std::string symboliseStackTrace(void* const* frames, std::uint16_t frameCount);

namespace internals {

// The lazily computed trace of one error: under the stack-trace mutex, returns `cache` when it is not
// empty, otherwise symbolises the frames into it. Failures are logged after the mutex is released.
std::string cachedStackTrace(std::string& cache, void* const* frames, std::uint16_t frameCount);

}  // namespace internals

}  // namespace lum::error_handling
