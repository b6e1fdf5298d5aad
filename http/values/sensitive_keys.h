#pragma once

#include <string_view>

namespace lum::http {

// True for the names of headers, query parameters and body fields whose values are secrets and are
// masked in every log ("authorization", "access_token", "password" ...). Letter case is ignored without
// regard to the user's locale, so "AUTHORIZATION" is sensitive under a Turkish locale too.
bool isSensitiveKey(std::string_view name);

// For names held percent-encoded (query parameters, form fields): "%74oken" is as sensitive as "token".
bool isSensitiveEncodedKey(std::string_view encodedName);

}  // namespace lum::http
