#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

#include "foundation/formatting/enum_conversion_error.h"
#include "foundation/formatting/enum_formatter.h"
#include "http/values/unapplied_string_formatter.h"

namespace lum::http {

enum class Scheme : std::int32_t {
  File = 0,
  Http = 1,
  Https = 2,
  Ws = 3,
  Wss = 4,
  About = 5,
  LumLauncher = 6
};

enum class HttpMethod : std::int32_t { Unknown = 0, Get = 1, Head = 2, Post = 3, Put = 4, Delete = 5 };

enum class HttpVersion : std::int32_t { Http10 = 0, Http11 = 1 };

// Also used as bit values in a request's set of accepted encodings.
enum class ContentEncoding : std::int32_t { Identity = 0, Gzip = 1, Deflate = 2 };

// Which processor pair serves a request.
enum class RequestType : std::int32_t { GameDownload = 0, Normal = 1 };

enum class TokenState : std::int32_t { Invalid = 0, NotAvailable = 1, Valid = 2 };

// The texts of the values; a value outside the enumeration throws std::logic_error.
std::string_view toString(Scheme scheme);
std::string_view toString(HttpMethod method);
std::string_view toString(HttpVersion version);
std::string_view toString(ContentEncoding encoding);
std::string_view toString(RequestType type);
std::string_view toString(TokenState state);

namespace internals {

template <typename Enumeration>
struct EnumTextFormatter : UnappliedStringFormatter {
  template <typename FormatContext>
  auto format(Enumeration value, FormatContext& context) const {
    return write(toString(value), context);
  }
};

}  // namespace internals
}  // namespace lum::http

template <>
struct fmt::formatter<lum::http::Scheme> : lum::http::internals::EnumTextFormatter<lum::http::Scheme> {};
template <>
struct fmt::formatter<lum::http::HttpMethod>
    : lum::http::internals::EnumTextFormatter<lum::http::HttpMethod> {};
template <>
struct fmt::formatter<lum::http::HttpVersion>
    : lum::http::internals::EnumTextFormatter<lum::http::HttpVersion> {};
template <>
struct fmt::formatter<lum::http::RequestType>
    : lum::http::internals::EnumTextFormatter<lum::http::RequestType> {};
template <>
struct fmt::formatter<lum::http::ContentEncoding>
    : lum::fundamentals::EnumFormatter<lum::http::ContentEncoding> {};
