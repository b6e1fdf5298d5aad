#pragma once

#include <fmt/format.h>

#include <string>

#include "http/values/header_map.h"
#include "http/values/mask_option.h"
#include "http/values/unapplied_string_formatter.h"

namespace lum::http {

// A query map as it follows a path: "?a=1&b" (a pair with an empty value is its name alone); nothing for
// an empty map. With "{:o}" the values of sensitive names are masked. Names and values are written as
// stored: they are held already encoded.
struct QueryText {
  const HeaderMap& query;
};

namespace internals {
void appendQuery(std::string& out, const HeaderMap& query, bool masked);
void appendHeaders(std::string& out, const HeaderMap& headers);
}  // namespace internals

}  // namespace lum::http

// "name:value" lines joined by line feeds; the values of sensitive names are always masked.
template <>
struct fmt::formatter<lum::http::HeaderMap> : lum::http::internals::UnappliedStringFormatter {
  fmt::format_context::iterator format(const lum::http::HeaderMap& headers,
                                       fmt::format_context& context) const;
};

template <>
struct fmt::formatter<lum::http::QueryText> : lum::http::internals::MaskOption {
  fmt::format_context::iterator format(const lum::http::QueryText& text, fmt::format_context& context) const;
};
