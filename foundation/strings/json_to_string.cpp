#include "foundation/strings/json_to_string.h"

#include <sstream>

namespace lum::json {

std::string toString(const Poco::JSON::Object& object) {
  std::ostringstream text;
  object.stringify(text, 0, -1);
  return text.str();
}

}  // namespace lum::json
