/*
 * Formats the message before moving the text into `uri`, as a base is initialised before members.
 */
#include "http/values/uri_error.h"

#include <fmt/format.h>

#include <utility>

namespace lum::http {

UriError::UriError(std::string uriText, const std::string& reason)
    : TracedError(fmt::format("There is an error within the URI({}). {}", uriText, reason)),
      uri(std::move(uriText)) {}

}  // namespace lum::http
