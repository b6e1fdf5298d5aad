#include "http/storage/internal/busy_handler.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "foundation/logging/log.h"
#include "http/storage/database_session.h"
#include "http/storage/running_sessions.h"

namespace lum::sql_fundamentals {
namespace {

// Spreads the pauses a little so that waiting sessions do not retry in lockstep.
std::chrono::milliseconds drawPause() {
  static std::mutex mutex;
  static std::mt19937 generator{std::random_device{}()};
  static std::normal_distribution<float> deviation{0.0F, 3.0F};
  std::int64_t offset = 0;
  {
    const std::lock_guard lock(mutex);
    offset = static_cast<std::int64_t>(deviation(generator));
  }
  const std::int64_t pause = 10 + offset;
  return std::chrono::milliseconds(pause < 0 ? 0 : pause);
}

std::string quotedRunningSessions(const std::string& uri) {
  std::string text;
  for (const auto& name : internals::runningSessionNames(uri)) {
    if (!text.empty()) text += ", ";
    text += fmt::format("'{}'", name);
  }
  return text;
}

}  // namespace

int busyHandler(void* userData, int count) {
  const auto& session = *static_cast<const DatabaseSession*>(userData);
  const auto pause = drawPause();
  if (count % 100 == 0) {
    service_library::logDebug(
        "The session '{}' encountered a busy connection. Currently reattempted connection {} times.",
        session.name(), count);
  }
  if (count < session.busyTimeout().count() / 10) {
    std::this_thread::sleep_for(pause);
    return 1;
  }
  service_library::logWarning(
      "The session '{}' reached the maximum number of busy connection reattempts. Running Sessions: {}",
      session.name(), quotedRunningSessions(session.uri()));
  return 0;
}

}  // namespace lum::sql_fundamentals
