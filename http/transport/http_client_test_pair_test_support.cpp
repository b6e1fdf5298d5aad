#include "http/transport/http_client_test_pair_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "foundation/strings/case_insensitive.h"
#include "http/storage/etags_db.h"
#include "http/storage/storage_test_support.h"

namespace lum::http::internals::testing {
namespace {

// Short, so that stopping and resuming the workers does not wait long.
constexpr std::chrono::milliseconds kPopTimeout{50};
constexpr std::chrono::milliseconds kPausedSleep{20};

}  // namespace

TestPair::TestPair(std::uint64_t workers, const fundamentals::SteadyClock& clock,
                   fundamentals::Optional<std::string> userAgent,
                   fundamentals::Optional<std::string> eTagDbSuffix,
                   const fundamentals::SystemClock& systemClock)
    : processor("Normal", workers, pause, {}, fundamentals::defaultSteadyClock, kPopTimeout, kPausedSleep),
      client(*this, clock, std::move(userAgent), std::move(eTagDbSuffix), systemClock) {
  QObject::connect(&processor, &RequestQueueProcessor::performRequest, &client, &HttpClient::onPerformRequest,
                   Qt::DirectConnection);
  QObject::connect(&client, &HttpClient::replyReady, &processor, &RequestQueueProcessor::onReplyReady,
                   Qt::DirectConnection);
  QObject::connect(&processor, &RequestQueueProcessor::finishedReply, &client, &HttpClient::onFinishedReply,
                   Qt::DirectConnection);
}

TestPair::~TestPair() { processor.stop(); }

void TestPair::schedulingPass() {
  std::vector<RequestContext> released;
  {
    std::lock_guard lock(client.throttlerMutex());
    released = client.throttler().dequeue();
  }
  for (const RequestContext& context : released) client.enqueueRequest(context);
  client.sendDueScheduledRequests();
  client.removeFinishedFutures();
}

void RecordingListener::onStarted(const HttpRequest& request) {
  record({ListenerEvent::Kind::Started, request, {}, {}, std::this_thread::get_id()});
}

void RecordingListener::onFinished(const HttpRequest& request, const HttpResponse& response) {
  record({ListenerEvent::Kind::Finished, request, {}, response, std::this_thread::get_id()});
}

void RecordingListener::onError(const HttpRequest& request, ErrorType error,
                                const fundamentals::Optional<HttpResponse>& response) {
  record({ListenerEvent::Kind::Error, request, error, response, std::this_thread::get_id()});
}

void RecordingListener::record(ListenerEvent event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
  changed_.notify_all();
}

std::vector<ListenerEvent> RecordingListener::waitForEnd(std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit, [this] {
    return std::any_of(events_.begin(), events_.end(),
                       [](const ListenerEvent& event) { return event.kind != ListenerEvent::Kind::Started; });
  });
  return events_;
}

std::vector<ListenerEvent> RecordingListener::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::string createETagsDatabase() {
  static std::atomic<int> databases{0};
  const std::string suffix = "test" + std::to_string(++databases);
  const std::string path = etags_caching::etagsDbPath(suffix).string();
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
  sql_fundamentals::testing::createETagsTable(path);
  return suffix;
}

bool isHttpDate(const std::string& text) {
  // '9' stands for a digit and 'a' for a letter of the day and month names checked below.
  static constexpr std::string_view kShape = "aaa, 99 aaa 9999 99:99:99 GMT";
  static constexpr std::string_view kDays = "Mon Tue Wed Thu Fri Sat Sun ";
  static constexpr std::string_view kMonths = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec ";
  if (text.size() != kShape.size()) return false;
  for (std::size_t at = 0; at < kShape.size(); ++at) {
    const bool fits = kShape[at] == '9'   ? std::isdigit(static_cast<unsigned char>(text[at])) != 0
                      : kShape[at] == 'a' ? true
                                          : text[at] == kShape[at];
    if (!fits) return false;
  }
  const auto isOneOf = [](std::string_view names, const std::string& name) {
    const std::size_t at = names.find(name + " ");
    return at != std::string_view::npos && at % 4 == 0;
  };
  return isOneOf(kDays, text.substr(0, 3)) && isOneOf(kMonths, text.substr(8, 3));
}

std::vector<std::string> headerValues(const HeaderMap& headers, const std::string& name) {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (fundamentals::equalsIgnoreCase(key, name)) values.push_back(value);
  }
  return values;
}

HttpRequest requestTo(std::uint16_t port, const QString& path, HttpMethod method) {
  HttpRequest request(HttpRequest::AuthenticationMode::None, HttpRequest::Priority::Medium);
  request.method = method;
  request.url.scheme = Scheme::Https;
  request.url.host = "127.0.0.1";
  request.url.port = port;
  request.path = path;
  return request;
}

}  // namespace lum::http::internals::testing
