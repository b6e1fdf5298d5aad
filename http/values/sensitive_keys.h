#pragma once

#include <string_view>

namespace lum::http {

// For names held percent-encoded (query parameters, form fields): "%74oken" is as sensitive as "token"
// (see fundamentals::isSensitiveKey).
bool isSensitiveEncodedKey(std::string_view encodedName);

}  // namespace lum::http
