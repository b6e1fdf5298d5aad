/*
 * Writes query and header maps as text for the fmt formatters, which first build the whole string
 * and then hand it to the output.
 */
#include "http/values/internal/header_map_text.h"

#include <string>

#include "foundation/strings/mask_for_log.h"
#include "foundation/strings/sensitive_key.h"
#include "http/values/sensitive_keys.h"

namespace lum::http::internals {

void appendQuery(std::string& out, const HeaderMap& query, bool masked) {
  char separator = '?';
  for (const auto& [name, value] : query) {
    out.push_back(separator);
    separator = '&';
    out.append(name);
    if (value.empty()) continue;
    out.push_back('=');
    // Query names are stored percent-encoded, so they need the check for encoded keys; header
    // names are plain and use the ordinary one below.
    if (masked && isSensitiveEncodedKey(name)) {
      out.append(fundamentals::maskForLog(value));
    } else {
      out.append(value);
    }
  }
}

void appendHeaders(std::string& out, const HeaderMap& headers) {
  bool first = true;
  for (const auto& [name, value] : headers) {
    // The line feed goes before each line but the first, so the text has none at its end and an
    // empty map gives an empty text.
    if (!first) out.push_back('\n');
    first = false;
    out.append(name);
    out.push_back(':');
    out.append(fundamentals::isSensitiveKey(name) ? fundamentals::maskForLog(value) : value);
  }
}

}  // namespace lum::http::internals

fmt::format_context::iterator fmt::formatter<lum::http::HeaderMap>::format(
    const lum::http::HeaderMap& headers, fmt::format_context& context) const {
  std::string text;
  lum::http::internals::appendHeaders(text, headers);
  return write(text, context);
}

fmt::format_context::iterator fmt::formatter<lum::http::QueryText>::format(
    const lum::http::QueryText& text, fmt::format_context& context) const {
  std::string query;
  lum::http::internals::appendQuery(query, text.query, masked);
  return std::copy(query.begin(), query.end(), context.out());
}
