#include "http/values/header_map.h"

#include <utility>

namespace lum::http {

void HeaderMap::add(std::string name, std::string value) {
  // A multimap inserts at the end of the range of equal keys, which keeps the addition order.
  pairs_.emplace(std::move(name), std::move(value));
}

void HeaderMap::set(std::string name, std::string value) {
  const auto [first, last] = pairs_.equal_range(std::string_view(name));
  pairs_.erase(first, last);
  add(std::move(name), std::move(value));
}

HeaderMap::const_iterator HeaderMap::find(std::string_view name) const {
  const auto first = pairs_.lower_bound(name);
  if (first == pairs_.end() || fundamentals::lessIgnoreCase(name, first->first)) return pairs_.end();
  return first;
}

}  // namespace lum::http
