#pragma once

#include <fmt/format.h>

#include <QMetaType>
#include <cstdint>

#include "foundation/fundamentals/optional.h"
#include "http/values/unapplied_string_formatter.h"

namespace lum::http {

// A transfer speed or a bandwidth limit.
struct BytesPerSecond {
  std::uint64_t value = 0;

  friend bool operator==(const BytesPerSecond&, const BytesPerSecond&) = default;
};

}  // namespace lum::http

// "1048576 bytes/s"
template <>
struct fmt::formatter<lum::http::BytesPerSecond> : lum::http::internals::UnappliedStringFormatter {
  template <typename FormatContext>
  auto format(lum::http::BytesPerSecond speed, FormatContext& context) const {
    return fmt::format_to(context.out(), "{} bytes/s", speed.value);
  }
};

Q_DECLARE_METATYPE(lum::http::BytesPerSecond)
Q_DECLARE_METATYPE(lum::fundamentals::Optional<lum::http::BytesPerSecond>)
