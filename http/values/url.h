#pragma once

#include <fmt/format.h>

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/fundamentals/optional.h"
#include "http/values/header_map.h"
#include "http/values/http_enums.h"
#include "http/values/mask_option.h"
#include "http/values/unapplied_string_formatter.h"

class QUrl;

namespace lum::http {

// Where a request goes: scheme, decoded host and an explicit port (http, an empty host and 80 by default).
struct Url {
  Scheme scheme = Scheme::Http;
  std::string host;
  fundamentals::Optional<std::uint16_t> port{std::uint16_t{80}};
};

// A QUrl taken apart: the path without its leading slash and the query, both fully encoded.
struct ParsedUrl {
  Url url;
  QString path;
  HeaderMap query;
};

// Letter case is ignored; anything but http, https, file, ws, wss, about and the launcher's own scheme
// throws UriError.
Scheme schemeFromString(std::string_view text);

// 80 for http and ws, 443 for https and wss; the other schemes have none and throw UriError.
std::uint16_t defaultPortForScheme(Scheme scheme);

// Throws UriError for an invalid URL, an unknown scheme, or a missing host (except for file URLs).
ParsedUrl parseUrl(const QUrl& url);

}  // namespace lum::http

// "scheme://host", with ":port" when the port differs from the scheme's default. A port given with a
// scheme that has no default makes the formatting throw UriError.
template <>
struct fmt::formatter<lum::http::Url> : lum::http::internals::UnappliedStringFormatter {
  fmt::format_context::iterator format(const lum::http::Url& url, fmt::format_context& context) const;
};

// "{}": "scheme://host/path?query"; "{:o}": the same with sensitive query values masked.
template <>
struct fmt::formatter<lum::http::ParsedUrl> : lum::http::internals::MaskOption {
  fmt::format_context::iterator format(const lum::http::ParsedUrl& url, fmt::format_context& context) const;
};
