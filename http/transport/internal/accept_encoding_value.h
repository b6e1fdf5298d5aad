#pragma once

#include <cstdint>
#include <string>

namespace lum::http::internals {

// The "Accept-Encoding" text of a set of ContentEncoding bits: "identity" for none, else "gzip" and
// "deflate" joined by ", "; bits other than those two add nothing.
std::string acceptEncodingValue(std::uint32_t acceptedEncodings);

}  // namespace lum::http::internals
