#pragma once

#include <cstdint>
#include <string>

namespace lum::fundamentals {

// Names a thread of this process for debuggers and tools. The kernel keeps only 15 bytes, so the name it
// holds may be shortened; the full name stays readable through threadName(). Never fails.
void setThreadName(std::uint32_t threadId, const char* name) noexcept;

// The full name given to the thread with setThreadName; empty when it was never named.
std::string threadName(std::uint32_t threadId);

}  // namespace lum::fundamentals
