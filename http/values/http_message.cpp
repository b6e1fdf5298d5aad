#include "http/values/http_message.h"

#include "http/values/internal/body_masking.h"

namespace lum::http {

std::string HttpMessage::eTagValue() const {
  const auto found = headers.find("ETag");
  return found == headers.end() ? std::string() : found->second;
}

std::string HttpMessage::maskedContent() const { return maskedBodyText(content, headers); }

}  // namespace lum::http
