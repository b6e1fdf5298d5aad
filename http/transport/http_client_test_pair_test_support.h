#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/pause_signal.h"
#include "foundation/fundamentals/simple_clock.h"
#include "http/transport/http_client.h"
#include "http/transport/request_queue_processor.h"
#include "http/transport/sender_queue_selector.h"
#include "http/values/http_request.h"
#include "http/values/http_response.h"
#include "http/values/response_listener.h"

// A sender wired to its processor as a processor pair wires them, with the pair's scheduling pass run by
// the test, and a listener that records what it hears.
namespace lum::http::internals::testing {

// A wall clock that moves only when the test moves it; readable from any thread.
class ManualSystemClock final : public fundamentals::SystemClock {
 public:
  time_point now() const override { return time_point(std::chrono::nanoseconds(nanoseconds_.load())); }
  void advance(std::chrono::nanoseconds by) { nanoseconds_ += by.count(); }

 private:
  std::atomic<std::int64_t> nanoseconds_{std::chrono::duration_cast<std::chrono::nanoseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count()};
};

// One processor serving every kind, a client, and the direct connections between them.
class TestPair final : public SenderQueueSelector {
 public:
  // With no workers, contexts stay in the processor's queue for the test to take out.
  TestPair(std::uint64_t workers, const fundamentals::SteadyClock& clock,
           fundamentals::Optional<std::string> userAgent = {},
           fundamentals::Optional<std::string> eTagDbSuffix = {},
           const fundamentals::SystemClock& systemClock = fundamentals::defaultSystemClock);
  // Stops the workers before the client goes, so that none is inside it then.
  ~TestPair() override;

  bool isRunning(RequestType) const override { return processor.isRunning(); }
  RequestQueueProcessor& queue(RequestType) override { return processor; }
  RequestSender& sender(RequestType) override { return client; }

  // One round of the pair's scheduling thread: throttled requests released, due requests queued,
  // finished notifications forgotten.
  void schedulingPass();

  fundamentals::PauseSignal pause;
  RequestQueueProcessor processor;
  HttpClient client;
};

// What a listener heard, in order.
struct ListenerEvent {
  enum class Kind { Started, Finished, Error };
  Kind kind;
  HttpRequest request;
  fundamentals::Optional<ResponseListener::ErrorType> error;
  fundamentals::Optional<HttpResponse> response;
  std::thread::id thread;
};

class RecordingListener : public ResponseListener {
 public:
  void onStarted(const HttpRequest& request) override;
  void onFinished(const HttpRequest& request, const HttpResponse& response) override;
  void onError(const HttpRequest& request, ErrorType error,
               const fundamentals::Optional<HttpResponse>& response) override;

  // Waits until onFinished or onError has been heard or `limit` has passed; returns every event so far.
  std::vector<ListenerEvent> waitForEnd(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  std::vector<ListenerEvent> events() const;

 private:
  void record(ListenerEvent event);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<ListenerEvent> events_;
};

// Creates an empty ETag cache database in the store client's folder, as the store client does, under a
// suffix that no other test of the process uses; returns the suffix.
std::string createETagsDatabase();

// Whether `text` has the form of an HTTP date, e.g. "Sun, 06 Nov 1994 08:49:37 GMT".
bool isHttpDate(const std::string& text);

// The values of every header named `name`, in order.
std::vector<std::string> headerValues(const HeaderMap& headers, const std::string& name);

// A GET of `path` on https://127.0.0.1:`port`.
HttpRequest requestTo(std::uint16_t port, const QString& path, HttpMethod method = HttpMethod::Get);

}  // namespace lum::http::internals::testing
