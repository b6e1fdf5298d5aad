#include "http/values/http_message.h"

namespace lum::http {

std::string HttpMessage::eTagValue() const {
  const auto found = headers.find("ETag");
  return found == headers.end() ? std::string() : found->second;
}

}  // namespace lum::http
