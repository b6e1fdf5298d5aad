#pragma once

#include <Poco/JSON/Object.h>

#include <string>

namespace lum::json {

// The compact JSON text of an object: no spaces or line breaks, members in the object's own order.
std::string toString(const Poco::JSON::Object& object);

}  // namespace lum::json
