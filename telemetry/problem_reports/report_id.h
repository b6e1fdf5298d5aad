#pragma once

#include <QMetaType>

#include <fmt/format.h>

#include <compare>
#include <string>

namespace lum::problem_reports {

// The kind of a problem report, by which the sender rate-limits and tracks reports. Ordered by type, then
// by subtype, byte-wise.
struct ReportId {
  std::string type;
  std::string subtype;

  friend auto operator<=>(const ReportId&, const ReportId&) = default;
};

}  // namespace lum::problem_reports

Q_DECLARE_METATYPE(lum::problem_reports::ReportId)

// "{subtype} (type {type})", such as "exception (type post_mortem)".
template <>
struct fmt::formatter<lum::problem_reports::ReportId> : fmt::formatter<fmt::string_view> {
  template <typename Context>
  auto format(const lum::problem_reports::ReportId& id, Context& context) const {
    return fmt::format_to(context.out(), "{} (type {})", id.subtype, id.type);
  }
};
