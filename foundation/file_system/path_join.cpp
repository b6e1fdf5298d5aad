/*
 * Joins paths in two ways: by POCO's parsing of raw text, or through Path's checked slash
 * operator.
 */
#include "foundation/file_system/path_join.h"

#include <Poco/Path.h>

namespace lum::file_system {

std::string joinPaths(std::string_view left, std::string_view right) {
  Poco::Path joined{std::string(left)};
  joined.append(Poco::Path{std::string(right)});
  return joined.toString();
}

Path joinPath(const Path& left, std::string right) { return left / Path(std::move(right)); }

}  // namespace lum::file_system
