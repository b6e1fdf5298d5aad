#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "foundation/fundamentals/abort_signal.h"
#include "http/clients/response_fetcher.h"
#include "http/values/request_sender.h"

namespace lum::metrics {

// Posts metric events to the collector, one synchronous request at a time, under the abort signal of the
// operation it runs in.
class MetricsApi : public http::ResponseFetcher {
 public:
  // The signal, the sender and the client identifier's text must outlive the API.
  MetricsApi(const fundamentals::AbortSignal& abortSignal, http::RequestSender& sender,
             std::string_view clientId);
  ~MetricsApi() override = default;

  // Posts a "launcher_skipped" event for the game and requires 204 No Content. Throws when the request
  // fails, is aborted or is answered otherwise.
  void sendLauncherSkippedEvent(const std::string& date, const std::string& uuid, const QString& gameId);

 private:
  const std::string_view clientId_;
};

}  // namespace lum::metrics
