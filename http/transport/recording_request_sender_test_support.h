#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/fundamentals/optional.h"
#include "http/transport/sender_queue_selector.h"
#include "http/values/http_request.h"
#include "http/values/http_response.h"
#include "http/values/request_sender.h"
#include "http/values/response_listener.h"

// A sender that records what it is given and lets a test decide what the listener hears.
namespace lum::http::testing {

struct SentRequest {
  enum class Kind { Send, SendAfter, SendAt };
  Kind kind;
  HttpRequest request;
  std::shared_ptr<ResponseListener> listener;
  // Whether the request's processing state was marked aborted when it was handed over.
  bool abortedWhenSent = false;
  fundamentals::Optional<std::chrono::milliseconds> delay;
  fundamentals::Optional<std::chrono::steady_clock::time_point> time;
};

class RecordingRequestSender final : public RequestSender {
 public:
  // Called on the sending thread after the request was recorded, with the recorded copy.
  using Reaction = std::function<void(const HttpRequest&, const std::shared_ptr<ResponseListener>&)>;

  void send(HttpRequest& request, std::shared_ptr<ResponseListener> listener) override {
    record({SentRequest::Kind::Send, request, std::move(listener), false, {}, {}});
  }
  void sendAfter(const std::chrono::milliseconds& delay, HttpRequest& request,
                 std::shared_ptr<ResponseListener> listener) override {
    record({SentRequest::Kind::SendAfter, request, std::move(listener), false, delay, {}});
  }
  void sendAt(const std::chrono::steady_clock::time_point& time, HttpRequest& request,
              std::shared_ptr<ResponseListener> listener) override {
    record({SentRequest::Kind::SendAt, request, std::move(listener), false, {}, time});
  }
  void shutdown() override {}
  void addHeadersProvider(HeadersProvider) override {}

  // Reactions are used one per request, in order; without one the listener hears nothing.
  void addReaction(Reaction reaction) {
    std::lock_guard guard(mutex_);
    reactions_.push_back(std::move(reaction));
  }
  // Used for every request once the added reactions are used up.
  void setDefaultReaction(Reaction reaction) {
    std::lock_guard guard(mutex_);
    defaultReaction_ = std::move(reaction);
  }

  std::vector<SentRequest> sent() const {
    std::lock_guard guard(mutex_);
    return sent_;
  }
  std::size_t sentCount() const {
    std::lock_guard guard(mutex_);
    return sent_.size();
  }
  SentRequest sentAt(std::size_t index) const {
    std::lock_guard guard(mutex_);
    return sent_.at(index);
  }

 private:
  void record(SentRequest sent) {
    sent.abortedWhenSent = sent.request.processingState->isAborted();
    Reaction reaction;
    {
      std::lock_guard guard(mutex_);
      sent_.push_back(sent);
      if (next_ < reactions_.size()) {
        reaction = reactions_[next_++];
      } else {
        reaction = defaultReaction_;
      }
    }
    if (reaction) reaction(sent.request, sent.listener);
  }

  mutable std::mutex mutex_;
  std::vector<SentRequest> sent_;
  std::vector<Reaction> reactions_;
  std::size_t next_ = 0;
  Reaction defaultReaction_;
};

// Hands out one recording sender per kind of request.
class RecordingSenders final : public internals::SenderQueueSelector {
 public:
  bool isRunning(RequestType) const override { return true; }
  internals::RequestQueueProcessor& queue(RequestType) override {
    throw std::logic_error("The recording senders have no queues.");
  }
  RequestSender& sender(RequestType type) override {
    return type == RequestType::GameDownload ? download : normal;
  }

  RecordingRequestSender normal;
  RecordingRequestSender download;
};

inline HttpResponse responseWith(const HttpRequest& request, fundamentals::Optional<HttpStatusCode> status,
                                 const char* content = "") {
  HttpResponse response;
  response.statusCode = status;
  response.content = content;
  response.requestId = request.id;
  return response;
}

}  // namespace lum::http::testing
