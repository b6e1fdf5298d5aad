/*
 * Masks the values of sensitive fields in a request or response body while leaving the rest of its
 * text byte for byte as it was. The content type, or a guess from the text when there is none,
 * selects the form or the JSON scanner. The JSON scanner does not build a tree: it walks the text
 * once, looks for strings followed by a colon and replaces the value after a sensitive name.
 * Broken input therefore still gives output.
 */
#include "http/values/internal/body_masking.h"

#include <string_view>

#include "foundation/strings/case_insensitive.h"
#include "foundation/strings/mask_for_log.h"
#include "foundation/strings/sensitive_key.h"
#include "http/values/sensitive_keys.h"

namespace lum::http {
namespace internals {
namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n";

std::size_t skipWhiteSpace(std::string_view text, std::size_t position) {
  const std::size_t found = text.find_first_not_of(kWhiteSpace, position);
  return found == std::string_view::npos ? text.size() : found;
}

// `position` is at an opening quote; the result is just after the closing one (or the end of the text).
std::size_t endOfString(std::string_view text, std::size_t position) {
  for (std::size_t i = position + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Steps over the escaped character, so that \" does not end the string.
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// Finds the end of a string, object, array or bare value. When the closing character is missing,
// the value reaches to the end of the text, so the whole rest is masked.
std::size_t endOfValue(std::string_view text, std::size_t position) {
  if (position >= text.size()) return position;
  if (text[position] == '"') return endOfString(text, position);
  if (text[position] == '{' || text[position] == '[') {
    int depth = 0;
    for (std::size_t i = position; i < text.size();) {
      const char c = text[i];
      // Brackets inside strings must not change the depth: in {"a":"}"} the first } is text.
      if (c == '"') {
        i = endOfString(text, i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return i + 1;
      ++i;
    }
    return text.size();
  }
  const std::size_t found = text.find_first_of(",}] \t\r\n", position);
  return found == std::string_view::npos ? text.size() : found;
}

bool isHexDigits(std::string_view text) {
  return text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// The member name as compared; escapes of ASCII characters are resolved so that "pass\u0077ord" is
// recognised, anything else is kept as written.
std::string unescapedName(std::string_view quoted) {
  const std::string_view inner = quoted.substr(1, quoted.size() >= 2 ? quoted.size() - 2 : 0);
  std::string name;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '\\' || i + 1 == inner.size()) {
      name += inner[i];
      continue;
    }
    const char escaped = inner[++i];
    if (escaped == 'u' && i + 4 < inner.size() && isHexDigits(inner.substr(i + 1, 4))) {
      const unsigned long code = std::stoul(std::string(inner.substr(i + 1, 4)), nullptr, 16);
      if (code < 0x80) {
        name += static_cast<char>(code);
        i += 4;
        continue;
      }
      // Only the backslash and the u are added here; the loop then copies the digits as ordinary
      // characters.
      name += "\\u";
      continue;
    }
    name += escaped;
  }
  return name;
}

std::string maskedJsonValue(std::string_view value) {
  // An unterminated string fails this test and is masked together with its opening quote: "abc
  // without an end becomes "...c.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return '"' + fundamentals::maskForLog(std::string(value.substr(1, value.size() - 2))) + '"';
  }
  return fundamentals::maskForLog(std::string(value));
}

}  // namespace

std::string maskFormEncoded(std::string_view body) {
  std::string masked;
  masked.reserve(body.size());
  std::size_t start = 0;
  while (true) {
    // Without a further "&" find gives npos, and min turns that into the end of the body, which
    // ends the loop after this pair.
    const std::size_t end = std::min(body.find('&', start), body.size());
    const std::string_view pair = body.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    // A pair without "=" has no value to hide and is copied whole, as are the empty pairs in
    // "a=1&&b=2".
    if (equals != std::string_view::npos && isSensitiveEncodedKey(pair.substr(0, equals))) {
      masked.append(pair.substr(0, equals + 1));
      masked += fundamentals::maskForLog(std::string(pair.substr(equals + 1)));
    } else {
      masked.append(pair);
    }
    if (end == body.size()) return masked;
    masked += '&';
    start = end + 1;
  }
}

std::string maskJson(std::string_view body) {
  std::string masked;
  masked.reserve(body.size());
  std::size_t i = 0;
  while (i < body.size()) {
    if (body[i] != '"') {
      masked += body[i++];
      continue;
    }
    const std::size_t stringEnd = endOfString(body, i);
    const std::string_view quoted = body.substr(i, stringEnd - i);
    masked.append(quoted);
    i = stringEnd;
    const std::size_t colon = skipWhiteSpace(body, i);
    // A string not followed by a colon is a value or an array element, so "token" in ["token","x"]
    // stays. After a name that is not sensitive, scanning goes on right behind it, which is how
    // members of nested objects are reached.
    if (colon >= body.size() || body[colon] != ':' || !fundamentals::isSensitiveKey(unescapedName(quoted))) continue;
    const std::size_t valueStart = skipWhiteSpace(body, colon + 1);
    const std::size_t valueEnd = endOfValue(body, valueStart);
    masked.append(body.substr(i, valueStart - i));
    masked += maskedJsonValue(body.substr(valueStart, valueEnd - valueStart));
    // Jumps over the whole value, so nothing inside a masked object is scanned or copied again.
    i = valueEnd;
  }
  return masked;
}

}  // namespace internals

std::string maskedBodyText(const QByteArray& body, const HeaderMap& headers) {
  const std::string_view text(body.constData(), static_cast<std::size_t>(body.size()));
  const auto contentType = headers.find("Content-Type");
  if (contentType == headers.end()) {
    const std::size_t first = text.find_first_not_of(internals::kWhiteSpace);
    if (first == std::string_view::npos) return std::string(text);
    if (text[first] == '{' || text[first] == '[') return internals::maskJson(text);
    // Prose may contain "=" as well, so white space anywhere, even a final line feed, rules out a
    // form.
    const bool looksFormEncoded = text.find('=') != std::string_view::npos &&
                                  text.find_first_of(internals::kWhiteSpace) == std::string_view::npos;
    return looksFormEncoded ? internals::maskFormEncoded(text) : std::string(text);
  }
  // Media types ignore case, and searching for a part also accepts parameters and types such as
  // "application/vnd.api+json".
  const std::string mediaType = fundamentals::toLower(contentType->second);
  if (mediaType.find("json") != std::string::npos) return internals::maskJson(text);
  if (mediaType.find("x-www-form-urlencoded") != std::string::npos) return internals::maskFormEncoded(text);
  return std::string(text);
}

}  // namespace lum::http
