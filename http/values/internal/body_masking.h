#pragma once

#include <QByteArray>
#include <string>

#include "http/values/header_map.h"

namespace lum::http {

// The body as a traffic dump shows it: in form-encoded and JSON bodies the value of every sensitive
// field is masked; other bodies are shown as they are. The kind of body is taken from the
// "Content-Type" header; without one, a body that starts with "{" or "[" is read as JSON and one without
// white space that holds "=" as form-encoded.
std::string maskedBodyText(const QByteArray& body, const HeaderMap& headers);

namespace internals {

// "name=value" pairs joined by "&", names percent-encoded.
std::string maskFormEncoded(std::string_view body);

// Works on the text as written, also when it is not valid JSON, so the dump keeps the body's layout.
// A sensitive member's string value keeps its quotes; any other value is masked as a whole.
std::string maskJson(std::string_view body);

}  // namespace internals
}  // namespace lum::http
