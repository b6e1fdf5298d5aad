/*
 * Decodes an encoded name before asking isSensitiveKey about it.
 */
#include "http/values/sensitive_keys.h"

#include <QByteArray>
#include <QUrl>
#include <string>

#include "foundation/strings/sensitive_key.h"

namespace lum::http {

bool isSensitiveEncodedKey(std::string_view encodedName) {
  if (encodedName.find_first_of("%+") == std::string_view::npos) return fundamentals::isSensitiveKey(encodedName);
  QByteArray bytes(encodedName.data(), static_cast<int>(encodedName.size()));
  // Must come before percent decoding: "a%2Bb" holds a real plus, which would otherwise become a
  // space.
  bytes.replace('+', ' ');
  return fundamentals::isSensitiveKey(QUrl::fromPercentEncoding(bytes).toStdString());
}

}  // namespace lum::http
