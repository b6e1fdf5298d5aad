#include "prelauncher/configuration/json_required_field.h"

#include <fmt/format.h>

#include <exception>

#include "foundation/error_handling/traced_error.h"
#include "foundation/strings/json_to_string.h"
#include "prelauncher/configuration/internal/configuration_fields.h"

namespace lum::json {

std::string getRequiredField(const Poco::JSON::Object& object, const std::string& key,
                             std::string_view description) {
  if (!object.has(key)) {
    throw error_handling::TracedError(
        fmt::format("Failed to locate JSON field '{}'. {}: {}", key, description, toString(object)));
  }
  try {
    return object.get(key).convert<std::string>();
  } catch (const std::exception& error) {
    throw error_handling::TracedError(
        fmt::format("The value of the field '{}' cannot be converted to requested type {}. {}: {}", key,
                    configuration::internals::MessageTypeName<std::string>::text, description,
                    toString(object)),
        error);
  }
}

}  // namespace lum::json
