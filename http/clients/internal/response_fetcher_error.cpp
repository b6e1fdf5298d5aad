#include "http/clients/internal/response_fetcher_error.h"

#include <fmt/format.h>

#include "foundation/formatting/qt_formatters.h"
#include "foundation/fundamentals/optional_formatter.h"

namespace lum::http {

ResponseFetcherError::ResponseFetcherError(const QString& path,
                                           const fundamentals::Optional<HttpStatusCode>& status)
    : TracedError(fmt::format("Failed performing request '{}'. Error: {:``{:c}}.", path, status)) {}

}  // namespace lum::http
