/*
 * Takes a QUrl apart into scheme, host, port, path and query, and writes those parts back as text.
 * parseUrl settles the scheme first, because the host check and the port depend on it, and throws
 * UriError for a URL it cannot use. The formatters put back the slash that parsing took from the
 * path and leave out a default port.
 */
#include "http/values/url.h"

#include <QUrl>
#include <QUrlQuery>
#include <array>
#include <utility>

#include "foundation/logging/log.h"
#include "foundation/strings/case_insensitive.h"
#include "http/values/internal/header_map_text.h"
#include "http/values/uri_error.h"

namespace lum::http {
namespace {

// Names here must be lower case, since the text looked up is lowered first: "HTTPS" matches
// "https".
constexpr std::array kSchemesByText{
    std::pair{std::string_view("http"), Scheme::Http},
    std::pair{std::string_view("https"), Scheme::Https},
    std::pair{std::string_view("file"), Scheme::File},
    std::pair{std::string_view("ws"), Scheme::Ws},
    std::pair{std::string_view("wss"), Scheme::Wss},
    std::pair{std::string_view("about"), Scheme::About},
    std::pair{std::string_view("zodazodezar"), Scheme::LumLauncher},
};

fundamentals::Optional<std::uint16_t> portOf(const QUrl& url, Scheme scheme) {
  if (scheme == Scheme::File || scheme == Scheme::LumLauncher) return {};
  try {
    // The default is worked out before the URL's own port is read, so a scheme without one throws
    // even when the URL names a port; the handler then takes that port. QUrl reports -1 when there
    // is none.
    return static_cast<std::uint16_t>(url.port(defaultPortForScheme(scheme)));
  } catch (const UriError&) {
    service_library::logWarning("No default port found for scheme '{}'.", scheme);
    if (url.port() > 0) return static_cast<std::uint16_t>(url.port());
    return {};
  }
}

}  // namespace

Scheme schemeFromString(std::string_view text) {
  const std::string lowered = fundamentals::toLower(text);
  for (const auto& [name, scheme] : kSchemesByText) {
    if (lowered == name) return scheme;
  }
  throw UriError(std::string(text), "Failed to determine the correct service endpoint scheme.");
}

std::uint16_t defaultPortForScheme(Scheme scheme) {
  switch (scheme) {
    case Scheme::Http:
    case Scheme::Ws: return 80;
    case Scheme::Https:
    case Scheme::Wss: return 443;
    default: break;
  }
  throw UriError(std::string(toString(scheme)), "The scheme does not support various ports.");
}

ParsedUrl parseUrl(const QUrl& url) {
  // An empty QUrl is not valid either and ends here.
  if (!url.isValid()) throw UriError(url.toString().toStdString(), "Failed to identify the string as a URL.");
  ParsedUrl parsed;
  parsed.url.scheme = schemeFromString(url.scheme().toStdString());
  parsed.url.host = url.host(QUrl::FullyDecoded).toStdString();
  if (parsed.url.host.empty() && parsed.url.scheme != Scheme::File) {
    throw UriError(url.toString().toStdString(), "URL is missing the domain");
  }
  parsed.url.port = portOf(url, parsed.url.scheme);
  parsed.path = url.path(QUrl::FullyEncoded);
  // Only one slash goes: "/v1/events" becomes "v1/events", and "//a" becomes "/a".
  if (parsed.path.startsWith('/')) parsed.path.remove(0, 1);
  // Names and values stay encoded, so an escaped '&' inside a value is not mistaken for a
  // separator when the query is written back.
  for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
    parsed.query.add(name.toStdString(), value.toStdString());
  }
  return parsed;
}

}  // namespace lum::http

fmt::format_context::iterator fmt::formatter<lum::http::Url>::format(const lum::http::Url& url,
                                                                     fmt::format_context& context) const {
  const std::string_view scheme = lum::http::toString(url.scheme);
  // The check for a port must come first: a parsed file URL has none, and defaultPortForScheme
  // throws for that scheme. With https, 443 is left out and 8443 is written.
  if (!url.port.hasValue() || url.port.value() == lum::http::defaultPortForScheme(url.scheme)) {
    return fmt::format_to(context.out(), "{}://{}", scheme, url.host);
  }
  return fmt::format_to(context.out(), "{}://{}:{}", scheme, url.host, url.port.value());
}

fmt::format_context::iterator fmt::formatter<lum::http::ParsedUrl>::format(
    const lum::http::ParsedUrl& url, fmt::format_context& context) const {
  const lum::http::QueryText query{url.query};
  const std::string path = url.path.toStdString();
  // Masking changes the query alone; scheme, host, port and path are written the same way in both
  // forms.
  if (masked) return fmt::format_to(context.out(), "{}/{}{:o}", url.url, path, query);
  return fmt::format_to(context.out(), "{}/{}{}", url.url, path, query);
}
