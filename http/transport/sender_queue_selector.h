#pragma once

#include "http/values/http_enums.h"
#include "http/values/request_sender.h"

namespace lum::http::internals {

class RequestQueueProcessor;

// Which processor serves a kind of request, and which sender sends it; the owner of the processor pairs
// answers for its senders.
class SenderQueueSelector {
 public:
  virtual ~SenderQueueSelector() = default;

  // Whether the processor that serves `type` runs.
  virtual bool isRunning(RequestType type) const = 0;
  // The processor whose queue takes requests of `type`.
  virtual RequestQueueProcessor& queue(RequestType type) = 0;
  virtual RequestSender& sender(RequestType type) = 0;
};

}  // namespace lum::http::internals
