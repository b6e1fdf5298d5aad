#include "foundation/error_handling/stack_trace.h"

#include <execinfo.h>

#include <algorithm>

namespace lum::error_handling {
namespace {

// AddressSanitizer intercepts backtrace(); the interceptor's frame is one more to leave out.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kInterceptorFrames = 1;
#else
constexpr int kInterceptorFrames = 0;
#endif

}  // namespace

// Never inlined: the frames to skip count this function's own frame.
[[gnu::noinline]] std::uint16_t captureStackTrace(void** frames, std::uint16_t framesToCapture,
                                                  std::uint16_t framesToSkip) noexcept {
  constexpr int kBufferSize = 256;
  void* buffer[kBufferSize];
  const int skipped = framesToSkip + kInterceptorFrames;
  const int wanted = std::min(kBufferSize, framesToCapture + skipped);
  const int captured = ::backtrace(buffer, wanted);
  if (captured <= skipped) return 0;
  const int kept = std::min(captured - skipped, static_cast<int>(framesToCapture));
  std::copy_n(buffer + skipped, kept, frames);
  return static_cast<std::uint16_t>(kept);
}

}  // namespace lum::error_handling
