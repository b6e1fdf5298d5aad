#pragma once

#include <Poco/JSON/Object.h>

#include <string>
#include <string_view>

namespace lum::json {

// The member `key` of `object` converted to text. Throws error_handling::TracedError naming the key,
// `description` and the object as compact JSON when the member is missing or cannot be converted.
std::string getRequiredField(const Poco::JSON::Object& object, const std::string& key,
                             std::string_view description);

}  // namespace lum::json
