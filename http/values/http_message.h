#pragma once

#include <QByteArray>
#include <string>

#include "http/values/header_map.h"
#include "http/values/http_enums.h"

namespace lum::http {

// What requests and responses share: headers, body and protocol version.
class HttpMessage {
 public:
  virtual ~HttpMessage() = default;

  // The value of the first "ETag" header in any letter case; empty when there is none.
  std::string eTagValue() const;
  // The content as traffic logs show it: in form-encoded and JSON bodies the values of sensitive fields
  // are masked.
  std::string maskedContent() const;

  HeaderMap headers;
  QByteArray content;
  HttpVersion version = HttpVersion::Http11;
};

}  // namespace lum::http
