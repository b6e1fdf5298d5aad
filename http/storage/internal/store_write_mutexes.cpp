#include "http/storage/internal/store_write_mutexes.h"

#include <map>

namespace lum::sql_fundamentals::internals {

std::mutex& storeWriteMutex(const std::string& uri) {
  static std::mutex mapMutex;
  // Map nodes never move, so the references handed out stay valid.
  static std::map<std::string, std::mutex> mutexes;
  const std::lock_guard lock(mapMutex);
  return mutexes.try_emplace(uri).first->second;
}

}  // namespace lum::sql_fundamentals::internals
