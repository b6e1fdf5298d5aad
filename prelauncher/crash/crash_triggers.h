#pragma once

#include <cstdint>

// The crashes the command line can ask for, to test crash handling in the field.
namespace lum::crash_handling {

// Throws, at random, a standard exception or a non-standard one (a plain text); never returns.
[[noreturn]] void crashException();

// Raises one of the crash signals at random, which runs the whole crash handling on this thread, then
// ends the process with exit code 0.
[[noreturn]] void crashSignal();

namespace internals {

// A uniformly drawn number in [low, high] from a 64-bit Mersenne Twister seeded by the system's random
// device (the seeding serialised process-wide).
std::uint64_t drawUniform(std::uint64_t low, std::uint64_t high);

}  // namespace internals

}  // namespace lum::crash_handling
