#include "foundation/strings/local_bytes.h"

#include <QFile>

namespace lum::fundamentals {

std::string toLocalBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

std::vector<std::string> toLocalBytes(const QStringList& texts) {
  std::vector<std::string> bytes;
  bytes.reserve(static_cast<std::size_t>(texts.size()));
  for (const QString& text : texts) bytes.push_back(toLocalBytes(text));
  return bytes;
}

QString fromLocalBytes(std::string_view bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<int>(bytes.size())));
}

}  // namespace lum::fundamentals
