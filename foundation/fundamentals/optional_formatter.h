#pragma once

#include <fmt/format.h>

#include <string_view>

#include "foundation/fundamentals/optional.h"

namespace lum::fundamentals::internals {

// The parsed form of an Optional's format spec:
//   (nothing)                 the value with its default formatting, or "<NULL>"
//   v                         "true" or "false"
//   `empty`prefix{:spec}suffix  "empty" when absent; prefix, value formatted with spec, suffix when present
struct OptionalSpec {
  enum class Mode { kDefault, kPresence, kTemplate };
  Mode mode = Mode::kDefault;
  std::string_view emptyText;
  std::string_view prefix;
  std::string_view valueSpec;
  std::string_view suffix;
  bool hasNestedField = false;
};

constexpr const char* parseOptionalSpec(const char* it, const char* end, OptionalSpec& spec) {
  if (it == end || *it == '}') return it;
  if (*it == 'v') {
    spec.mode = OptionalSpec::Mode::kPresence;
    return it + 1;
  }
  if (*it != '`') throw fmt::format_error("Unknown format specifier.");

  spec.mode = OptionalSpec::Mode::kTemplate;
  const char* textStart = ++it;
  while (it != end && *it != '`' && *it != '}') ++it;
  if (it == end || *it != '`') throw fmt::format_error("No closing delimiter when formatting Optional<T>");
  spec.emptyText = std::string_view(textStart, static_cast<std::size_t>(it - textStart));

  const char* prefixStart = ++it;
  while (it != end && *it != '{' && *it != '}') ++it;
  spec.prefix = std::string_view(prefixStart, static_cast<std::size_t>(it - prefixStart));
  if (it == end || *it == '}') return it;

  spec.hasNestedField = true;
  ++it;  // the nested field's "{"
  if (it != end && *it == ':') ++it;
  const char* valueSpecStart = it;
  while (it != end && *it != '}') ++it;
  if (it == end) throw fmt::format_error("No closing delimiter when formatting Optional<T>");
  spec.valueSpec = std::string_view(valueSpecStart, static_cast<std::size_t>(it - valueSpecStart));

  const char* suffixStart = ++it;
  while (it != end && *it != '}') ++it;
  spec.suffix = std::string_view(suffixStart, static_cast<std::size_t>(it - suffixStart));
  return it;
}

}  // namespace lum::fundamentals::internals

template <typename T>
struct fmt::formatter<lum::fundamentals::Optional<T>> {
  lum::fundamentals::internals::OptionalSpec spec;

  constexpr auto parse(fmt::format_parse_context& context) {
    return lum::fundamentals::internals::parseOptionalSpec(context.begin(), context.end(), spec);
  }

  template <typename Context>
  auto format(const lum::fundamentals::Optional<T>& optional, Context& context) const {
    using Mode = lum::fundamentals::internals::OptionalSpec::Mode;
    auto out = context.out();
    switch (spec.mode) {
      case Mode::kPresence:
        return fmt::format_to(out, "{}", optional.hasValue() ? "true" : "false");
      case Mode::kDefault:
        if (!optional.hasValue()) return fmt::format_to(out, "<NULL>");
        return fmt::format_to(out, "{}", optional.value());
      case Mode::kTemplate:
        break;
    }
    if (!optional.hasValue()) return fmt::format_to(out, "{}", spec.emptyText);
    if (!spec.hasNestedField) return fmt::format_to(out, "{}", optional.value());

    out = fmt::format_to(out, "{}", spec.prefix);
    fmt::formatter<T> valueFormatter;
    fmt::format_parse_context valueContext(spec.valueSpec);
    // The nested format has no closing brace of its own: whatever T's parser leaves is not T's.
    if (valueFormatter.parse(valueContext) != valueContext.end()) {
      throw fmt::format_error("unknown format specifier");
    }
    context.advance_to(out);
    out = valueFormatter.format(optional.value(), context);
    return fmt::format_to(out, "{}", spec.suffix);
  }
};
