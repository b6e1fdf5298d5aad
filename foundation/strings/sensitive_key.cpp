#include "foundation/strings/sensitive_key.h"

#include <set>
#include <string>

#include "foundation/strings/case_insensitive.h"

namespace lum::fundamentals {

bool isSensitiveKey(std::string_view name) {
  static const std::set<std::string, CaseInsensitiveLess> kSensitiveNames{
      "authorization", "refresh_token", "access_token",  "accesstoken", "token",    "_token",
      "hw_token",      "email",         "client_secret", "client_id",   "password", "login",
      "loginuser",     "user_id_token", "code",          "login_token"};
  return kSensitiveNames.contains(name);
}

}  // namespace lum::fundamentals
