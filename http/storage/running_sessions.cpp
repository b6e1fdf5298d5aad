/*
 * Keeps a process-wide multimap from database URI to session names, which registrations fill and
 * empty as they come and go, under one mutex that is released before anything is logged or a
 * result list is built.
 */
#include "http/storage/running_sessions.h"

#include <map>
#include <mutex>
#include <utility>

#include "foundation/logging/log.h"

namespace lum::sql_fundamentals::internals {
namespace {

struct Registry {
  std::mutex mutex;
  std::multimap<std::string, std::string> sessionsByUri;
};

Registry& registry() {
  // Built on first use, which C++ guarantees to happen once even when several threads arrive
  // together.
  static Registry instance;
  return instance;
}

}  // namespace

RunningSessionRegistration::RunningSessionRegistration(std::string uri, std::string name)
    : uri_(std::move(uri)), name_(std::move(name)) {
  auto& sessions = registry();
  const std::lock_guard lock(sessions.mutex);
  sessions.sessionsByUri.emplace(uri_, name_);
}

RunningSessionRegistration::~RunningSessionRegistration() {
  auto& sessions = registry();
  bool removed = false;
  {
    const std::lock_guard lock(sessions.mutex);
    auto [first, last] = sessions.sessionsByUri.equal_range(uri_);
    for (auto it = first; it != last; ++it) {
      if (it->second == name_) {
        // Equal pairs are interchangeable, so one is enough: of two sessions "A" on one URI, the
        // first to end leaves one "A". The iterator is invalid afterwards, hence the break.
        sessions.sessionsByUri.erase(it);
        removed = true;
        break;
      }
    }
  }
  if (!removed) service_library::logWarning("Failed to remove finished session '{}'.", name_);
}

std::vector<std::string> runningSessionNames(const std::string& uri) {
  std::multimap<std::string, std::string> copy;
  {
    auto& sessions = registry();
    const std::lock_guard lock(sessions.mutex);
    copy = sessions.sessionsByUri;
  }
  std::vector<std::string> names;
  auto [first, last] = copy.equal_range(uri);
  for (auto it = first; it != last; ++it) names.push_back(it->second);
  return names;
}

}  // namespace lum::sql_fundamentals::internals
