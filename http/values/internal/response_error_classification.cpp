/*
 * Decides which error type a listener is told for an exception, and logs those that are not an
 * HttpResponseError.
 */
#include "http/values/internal/response_error_classification.h"

#include "foundation/logging/log.h"
#include "http/values/http_response_error.h"

namespace lum::http::internals {

ResponseListener::ErrorType determineResponseErrorType(const std::exception& exception,
                                                       bool processorRunning) {
  using ErrorType = ResponseListener::ErrorType;
  // This check comes before the logging, so an HttpResponseError leaves no entry in the error log.
  if (dynamic_cast<const HttpResponseError*>(&exception) != nullptr)
    return ErrorType::BrokenDueToPauseOrAbort;
  service_library::logChannelError("HttpTraffic", "An error occurred during request processing. {}",
                                   exception.what());
  // Once the processor has stopped, other errors too count as the result of a pause or an abort.
  return processorRunning ? ErrorType::Other : ErrorType::BrokenDueToPauseOrAbort;
}

ResponseListener::ErrorType determineResponseErrorType(const std::exception_ptr& exception,
                                                       bool processorRunning) {
  if (exception) {
    // Re-throwing a held exception pointer is well defined anywhere, unlike re-throwing "the exception in
    // flight" outside a handler.
    try {
      std::rethrow_exception(exception);
    } catch (const std::exception& standard) {
      return determineResponseErrorType(standard, processorRunning);
    } catch (...) {
    }
  }
  // Reached for a null pointer and for a thrown object that does not derive from std::exception;
  // processorRunning plays no part then.
  service_library::logCritical("Failed to find response error mapping.");
  return ResponseListener::ErrorType::Other;
}

}  // namespace lum::http::internals
