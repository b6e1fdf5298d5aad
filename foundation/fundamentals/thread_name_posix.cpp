#include <pthread.h>

#include <fstream>
#include <string>

#include "foundation/fundamentals/thread_name_platform.h"
#include "foundation/logging/thread_id.h"

namespace lum::fundamentals {

namespace internals {
namespace {
constexpr std::size_t kKernelNameLength = 15;
}  // namespace

void setKernelThreadName(std::uint32_t threadId, const char* name) noexcept {
  try {
    const std::string shortened = std::string(name).substr(0, kKernelNameLength);
    if (threadId == service_library::currentThreadId()) {
      ::pthread_setname_np(::pthread_self(), shortened.c_str());
      return;
    }
    // Another thread of this process: the kernel accepts its name through its comm file.
    std::ofstream comm("/proc/self/task/" + std::to_string(threadId) + "/comm");
    comm << shortened;
  } catch (...) {
  }
}

}  // namespace internals
}  // namespace lum::fundamentals
