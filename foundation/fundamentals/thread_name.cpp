#include "foundation/fundamentals/thread_name.h"

#include <map>
#include <mutex>

#include "foundation/fundamentals/thread_name_platform.h"

namespace lum::fundamentals {
namespace {

struct ThreadNames {
  std::mutex mutex;
  std::map<std::uint32_t, std::string> names;
};

ThreadNames& threadNames() {
  static ThreadNames* names = new ThreadNames;  // never destroyed: threads may be named during exit
  return *names;
}

}  // namespace

void setThreadName(std::uint32_t threadId, const char* name) noexcept {
  if (name == nullptr) return;
  try {
    {
      auto& registry = threadNames();
      std::lock_guard lock(registry.mutex);
      registry.names[threadId] = name;
    }
    internals::setKernelThreadName(threadId, name);
  } catch (...) {
    // Naming is a debugging aid; it never disturbs the caller.
  }
}

std::string threadName(std::uint32_t threadId) {
  auto& registry = threadNames();
  std::lock_guard lock(registry.mutex);
  const auto found = registry.names.find(threadId);
  return found == registry.names.end() ? std::string() : found->second;
}

}  // namespace lum::fundamentals
