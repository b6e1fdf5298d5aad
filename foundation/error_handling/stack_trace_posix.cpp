#include "foundation/error_handling/stack_trace.h"

#include <execinfo.h>

#include <algorithm>

namespace lum::error_handling {
namespace {

// Sanitizers intercept backtrace(); their interceptor's frames come before this function's own. They
// are found at run time (below); this is how many AddressSanitizer is known to add, should that fail.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kInterceptorFrames = 1;
#else
constexpr int kInterceptorFrames = 0;
#endif
// Room for the interceptors' frames of any instrumentation.
constexpr int kInterceptorRoom = 4;

}  // namespace

// Never inlined: the frames to skip count this function's own frame.
[[gnu::noinline]] std::uint16_t captureStackTrace(void** frames, std::uint16_t framesToCapture,
                                                  std::uint16_t framesToSkip) noexcept {
  constexpr int kBufferSize = 256 + kInterceptorRoom;
  void* buffer[kBufferSize];
  const int wanted = std::min(kBufferSize, framesToCapture + framesToSkip + kInterceptorRoom);
  const int captured = ::backtrace(buffer, wanted);
  // This function's frame is the one before the frame that returns into its caller; whatever comes
  // before it belongs to the instrumentation of the build.
  int ownFrame = kInterceptorFrames;
  void* const intoCaller = __builtin_return_address(0);
  for (int i = 1; i <= kInterceptorRoom && i < captured; ++i) {
    if (buffer[i] == intoCaller) {
      ownFrame = i - 1;
      break;
    }
  }
  const int skipped = ownFrame + framesToSkip;
  if (captured <= skipped) return 0;
  const int kept = std::min(captured - skipped, static_cast<int>(framesToCapture));
  std::copy_n(buffer + skipped, kept, frames);
  return static_cast<std::uint16_t>(kept);
}

}  // namespace lum::error_handling
