#pragma once

#include <QNetworkReply>

#include "http/values/response_listener.h"

namespace lum::http::internals {

// What a listener hears of a reply that failed with a network or proxy error. `processorRunning` is the
// processor's running flag when the reply finished: a closed connection or a failed network session is
// put down to the pause or abort while the processor runs, and to something else once it has stopped.
// A number without a mapping is logged at critical level and gives `Other`.
ResponseListener::ErrorType determineListenerErrorType(QNetworkReply::NetworkError error,
                                                       bool processorRunning);

}  // namespace lum::http::internals
