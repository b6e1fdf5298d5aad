#include "http/values/http_response.h"

#include "foundation/fundamentals/optional_formatter.h"
#include "http/values/internal/header_map_text.h"

fmt::format_context::iterator fmt::formatter<lum::http::HttpResponse>::format(
    const lum::http::HttpResponse& response, fmt::format_context& context) const {
  return fmt::format_to(context.out(),
                        "[HTTP RESPONSE][ID {id}]\nResponse code: {statusCode} ({size} bytes)\n{headers}\n",
                        fmt::arg("id", response.requestId), fmt::arg("statusCode", response.statusCode),
                        fmt::arg("size", response.content.size()), fmt::arg("headers", response.headers));
}
