#pragma once

#include <Poco/JSON/Object.h>

#include <string>
#include <string_view>

namespace lum::problem_reports::internals {

// `text` with each ill-formed UTF-8 sequence (a stray byte, a cut-off or overlong sequence, an encoded
// surrogate, a code point above U+10FFFF) replaced by U+FFFD, one for each maximal ill-formed part as
// Unicode recommends; well-formed text comes back unchanged.
std::string toValidUtf8(std::string_view text);

// Makes every text value of `object`, in nested objects and arrays too, valid UTF-8 with toValidUtf8,
// so that its JSON is valid UTF-8: a text in another encoding (a file name in an exception message, say)
// would otherwise be written byte for byte.
void makeTextsValidUtf8(Poco::JSON::Object& object);

}  // namespace lum::problem_reports::internals
