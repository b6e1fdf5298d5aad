#pragma once

namespace lum::process_launching {

// An operating-system handle (a file descriptor here).
using NativeHandle = int;
inline constexpr NativeHandle invalidHandleValue = -1;

// Closes the handle and leaves invalidHandleValue in its place; an invalid handle is left alone.
// A failure to close is logged, never thrown.
void closeHandle(NativeHandle& handle) noexcept;

}  // namespace lum::process_launching
