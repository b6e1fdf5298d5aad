#pragma once

#include "foundation/fundamentals/abort_signal.h"
#include "http/clients/synchronous_request.h"
#include "http/values/http_request.h"
#include "http/values/http_response.h"
#include "http/values/request_sender.h"

namespace lum::http {

// Base of service APIs that send one request at a time and wait for its answer, under the abort signal of
// the operation they run in.
class ResponseFetcher {
 public:
  // Both must outlive the fetcher.
  ResponseFetcher(const fundamentals::AbortSignal& abortSignal, RequestSender& sender,
                  synchronous_request::Waits waits = {});
  virtual ~ResponseFetcher() = default;

 protected:
  // Sends `request` synchronously, with the retries of a synchronous request. Returns the response, or an
  // empty one (no status, no content) once the abort signal is set. Throws ResponseFetcherError when the
  // request did not finish.
  HttpResponse fetch(HttpRequest& request);

 private:
  const fundamentals::AbortSignal& abortSignal_;
  RequestSender& sender_;
  const synchronous_request::Waits waits_;
};

}  // namespace lum::http
