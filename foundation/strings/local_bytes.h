#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

// Paths and arguments between Qt's text and the bytes that the system holds. They go through the
// locale's codec, as Qt's own file names and arguments do (QFile::encodeName and decodeName), so that
// bytes that are not UTF-8 come back unchanged once the surrogate-escape codec is the locale's
// (installSurrogateEscapeLocaleCodec). QString::toStdString and fromStdString would replace them.
namespace lum::fundamentals {

std::string toLocalBytes(const QString& text);
std::vector<std::string> toLocalBytes(const QStringList& texts);
QString fromLocalBytes(std::string_view bytes);

}  // namespace lum::fundamentals
