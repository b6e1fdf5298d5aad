#pragma once

#include <QList>
#include <QSslError>

#include <string>
#include <string_view>

namespace lum::problem_reports {

// "{text} ({code})".
std::string formatSslError(const QSslError& error);

// Every error's formatSslError text joined with `separator`; empty for an empty list.
std::string formatSslErrors(const QList<QSslError>& errors, std::string_view separator);

}  // namespace lum::problem_reports
