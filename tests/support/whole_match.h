#pragma once

#include <QRegularExpression>
#include <QString>

#include <string>

namespace lum::testing {

// Whether the whole text, not only a part of it, matches a Perl-style pattern.
inline bool matchesWhole(const std::string& text, const QString& pattern) {
  return QRegularExpression(QRegularExpression::anchoredPattern(pattern))
      .match(QString::fromStdString(text))
      .hasMatch();
}

}  // namespace lum::testing
