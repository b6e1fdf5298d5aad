#include "telemetry/problem_reports/internal/ssl_error_text.h"

#include <fmt/format.h>

#include "foundation/formatting/qt_formatters.h"

namespace lum::problem_reports {

std::string formatSslError(const QSslError& error) {
  return fmt::format("{} ({})", error.errorString(), static_cast<int>(error.error()));
}

std::string formatSslErrors(const QList<QSslError>& errors, std::string_view separator) {
  std::string text;
  for (const QSslError& error : errors) {
    if (!text.empty()) text += separator;
    text += formatSslError(error);
  }
  return text;
}

}  // namespace lum::problem_reports
