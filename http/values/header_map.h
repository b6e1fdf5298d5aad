#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "foundation/strings/case_insensitive.h"

namespace lum::http {

// Names to values for headers and query parameters. Names that differ only in letter case are one key
// (folded without regard to the user's locale); a name may hold several values, kept in the order added.
// Iteration runs in key order, then addition order.
class HeaderMap {
 public:
  using Pairs = std::multimap<std::string, std::string, fundamentals::CaseInsensitiveLess>;
  using const_iterator = Pairs::const_iterator;
  using value_type = Pairs::value_type;

  // Keeps the values the name already has.
  void add(std::string name, std::string value);
  // Replaces every value of the name, whatever the case it was added in, by this one.
  void set(std::string name, std::string value);
  // The first pair of the name in addition order, or end().
  const_iterator find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != end(); }

  const_iterator begin() const { return pairs_.begin(); }
  const_iterator end() const { return pairs_.end(); }
  bool empty() const { return pairs_.empty(); }
  std::size_t size() const { return pairs_.size(); }

  friend bool operator==(const HeaderMap&, const HeaderMap&) = default;

 private:
  Pairs pairs_;
};

}  // namespace lum::http
