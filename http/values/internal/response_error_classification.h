#pragma once

#include <exception>

#include "http/values/response_listener.h"

namespace lum::http::internals {

// How an exception that interrupted a request reaches its listener: HttpResponseError means the request
// was paused or aborted; any other standard exception is `Other` while the processor serving the request
// runs and `BrokenDueToPauseOrAbort` once it has stopped. Standard exceptions other than
// HttpResponseError are logged on the "HttpTraffic" channel.
ResponseListener::ErrorType determineResponseErrorType(const std::exception& exception,
                                                       bool processorRunning);

// The same for an exception caught by `catch (...)`; an object that is no standard exception (or no
// exception at all) is `Other`, logged as critical.
ResponseListener::ErrorType determineResponseErrorType(const std::exception_ptr& exception,
                                                       bool processorRunning);

}  // namespace lum::http::internals
