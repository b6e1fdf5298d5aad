#include "http/values/http_enums.h"

#include <string>

namespace lum::http {

std::string_view toString(Scheme scheme) {
  switch (scheme) {
    case Scheme::File: return "file";
    case Scheme::Http: return "http";
    case Scheme::Https: return "https";
    case Scheme::Ws: return "ws";
    case Scheme::Wss: return "wss";
    case Scheme::About: return "about";
    case Scheme::LumLauncher: return "zodazodezar";
  }
  fundamentals::throwUnrecognisedEnumConversion("lum::http::Scheme", static_cast<std::int64_t>(scheme));
}

std::string_view toString(HttpMethod method) {
  switch (method) {
    case HttpMethod::Unknown: return "Unknown";
    case HttpMethod::Get: return "Get";
    case HttpMethod::Head: return "Head";
    case HttpMethod::Post: return "Post";
    case HttpMethod::Put: return "Put";
    case HttpMethod::Delete: return "Delete";
  }
  fundamentals::throwUnrecognisedEnumConversion("lum::http::HttpMethod", static_cast<std::int64_t>(method));
}

std::string_view toString(HttpVersion version) {
  switch (version) {
    case HttpVersion::Http10: return "1.0";
    case HttpVersion::Http11: return "1.1";
  }
  fundamentals::throwUnrecognisedEnumConversion("lum::http::HttpVersion", static_cast<std::int64_t>(version));
}

std::string_view toString(ContentEncoding encoding) {
  switch (encoding) {
    case ContentEncoding::Identity: return "identity";
    case ContentEncoding::Gzip: return "gzip";
    case ContentEncoding::Deflate: return "deflate";
  }
  fundamentals::throwUnrecognisedEnumConversion("ContentEncoding", static_cast<std::int64_t>(encoding));
}

std::string_view toString(RequestType type) {
  switch (type) {
    case RequestType::GameDownload: return "GameDownload";
    case RequestType::Normal: return "Normal";
  }
  fundamentals::throwUnrecognisedEnumConversion("lum::http::RequestType", static_cast<std::int64_t>(type));
}

std::string_view toString(TokenState state) {
  switch (state) {
    case TokenState::Invalid: return "Invalid";
    case TokenState::NotAvailable: return "NotAvailable";
    case TokenState::Valid: return "Valid";
  }
  fundamentals::throwUnrecognisedEnumConversion("TokenState", static_cast<std::int64_t>(state));
}

}  // namespace lum::http
