/*
 * Keeps one process-wide logger name behind a mutex.
 */
#include "foundation/logging/current_logger.h"

#include <mutex>

namespace lum::service_library {
namespace {

struct CurrentLogger {
  std::mutex mutex;
  std::string name = kDefaultLoggerName;
};

CurrentLogger& currentLogger() {
  static CurrentLogger instance;
  return instance;
}

}  // namespace

std::string currentLoggerName() {
  auto& state = currentLogger();
  std::lock_guard lock(state.mutex);
  // The copy is made before the lock is released, so a concurrent set cannot change the string
  // while it is read.
  return state.name;
}

void setCurrentLoggerName(std::string name) {
  auto& state = currentLogger();
  std::lock_guard lock(state.mutex);
  state.name = std::move(name);
}

}  // namespace lum::service_library
