#pragma once

#include <fmt/format.h>

#include <cstdint>

#include "foundation/fundamentals/optional.h"
#include "http/values/http_message.h"
#include "http/values/http_status_code.h"
#include "http/values/unapplied_string_formatter.h"

namespace lum::http {

class HttpResponse : public HttpMessage {
 public:
  // Empty when the reply carried no status or one this client does not know.
  fundamentals::Optional<HttpStatusCode> statusCode;
  // The `id` of the request that produced it.
  std::uint64_t requestId = 0;
};

}  // namespace lum::http

// The traffic dump: request id, status, body size and headers (sensitive values masked).
template <>
struct fmt::formatter<lum::http::HttpResponse> : lum::http::internals::UnappliedStringFormatter {
  fmt::format_context::iterator format(const lum::http::HttpResponse& response,
                                       fmt::format_context& context) const;
};
