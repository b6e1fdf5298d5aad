/*
 * Turns an error kind into its enumerator's name, the text that log messages show for it.
 */
#include "http/values/response_listener.h"

#include "http/values/http_enums.h"

namespace lum::http {

std::string_view toString(ResponseListener::ErrorType error) {
  using ErrorType = ResponseListener::ErrorType;
  // With no default case, a compiler can warn when a new enumerator has no text here.
  switch (error) {
    case ErrorType::Timeout: return "Timeout";
    case ErrorType::HostNotFound: return "HostNotFound";
    case ErrorType::Other: return "Other";
    case ErrorType::NotAuthorizedError: return "NotAuthorizedError";
    case ErrorType::ServerProblemError: return "ServerProblemError";
    case ErrorType::ConnectionProblemError: return "ConnectionProblemError";
    case ErrorType::RetriesCountReached: return "RetriesCountReached";
    case ErrorType::BrokenDueToPauseOrAbort: return "BrokenDueToPauseOrAbort";
  }
  // Reached by a value outside the enumerators, such as 8 cast to ErrorType.
  fundamentals::throwUnrecognisedEnumConversion("ResponseListener::ErrorType", static_cast<std::int64_t>(error));
}

}  // namespace lum::http
