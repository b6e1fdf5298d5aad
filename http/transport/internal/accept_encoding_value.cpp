#include "http/transport/internal/accept_encoding_value.h"

#include "http/values/http_enums.h"

namespace lum::http::internals {

std::string acceptEncodingValue(std::uint32_t acceptedEncodings) {
  if (acceptedEncodings == 0) return std::string(toString(ContentEncoding::Identity));
  std::string value;
  if ((acceptedEncodings & static_cast<std::uint32_t>(ContentEncoding::Gzip)) != 0) {
    value += toString(ContentEncoding::Gzip);
  }
  if ((acceptedEncodings & static_cast<std::uint32_t>(ContentEncoding::Deflate)) != 0) {
    if (!value.empty()) value += ", ";
    value += toString(ContentEncoding::Deflate);
  }
  return value;
}

}  // namespace lum::http::internals
