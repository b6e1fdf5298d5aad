#include "http/clients/response_fetcher.h"

#include "http/clients/internal/response_fetcher_error.h"

namespace lum::http {

ResponseFetcher::ResponseFetcher(const fundamentals::AbortSignal& abortSignal, RequestSender& sender,
                                 synchronous_request::Waits waits)
    : abortSignal_(abortSignal), sender_(sender), waits_(waits) {}

HttpResponse ResponseFetcher::fetch(HttpRequest& request) {
  HttpResponse response;
  const synchronous_request::State result =
      synchronous_request::request(sender_, request, response, abortSignal_, waits_);
  if (abortSignal_.isAborted()) return HttpResponse();
  if (result != synchronous_request::State::Finished)
    throw ResponseFetcherError(request.path, response.statusCode);
  return response;
}

}  // namespace lum::http
