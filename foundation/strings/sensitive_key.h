#pragma once

#include <string_view>

namespace lum::fundamentals {

// True for the names of headers, query parameters, body fields and options whose values are secrets and
// are masked in every log ("authorization", "access_token", "password" ...). Letter case is ignored without
// regard to the user's locale, so "AUTHORIZATION" is sensitive under a Turkish locale too.
bool isSensitiveKey(std::string_view name);

}  // namespace lum::fundamentals
