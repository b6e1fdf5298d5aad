#include "http/values/sensitive_keys.h"

#include <QByteArray>
#include <QUrl>
#include <set>
#include <string>

#include "foundation/strings/case_insensitive.h"

namespace lum::http {

bool isSensitiveKey(std::string_view name) {
  static const std::set<std::string, fundamentals::CaseInsensitiveLess> kSensitiveNames{
      "authorization", "refresh_token", "access_token",  "accesstoken", "token",    "_token",
      "hw_token",      "email",         "client_secret", "client_id",   "password", "login",
      "loginuser",     "user_id_token", "code",          "login_token"};
  return kSensitiveNames.contains(name);
}

bool isSensitiveEncodedKey(std::string_view encodedName) {
  if (encodedName.find_first_of("%+") == std::string_view::npos) return isSensitiveKey(encodedName);
  QByteArray bytes(encodedName.data(), static_cast<int>(encodedName.size()));
  bytes.replace('+', ' ');
  return isSensitiveKey(QUrl::fromPercentEncoding(bytes).toStdString());
}

}  // namespace lum::http
