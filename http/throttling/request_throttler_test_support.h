#pragma once

#include <Poco/Message.h>
#include <fmt/format.h>

#include <QString>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/fundamentals/epoch_time_point.h"
#include "foundation/fundamentals/epoch_time_point_formatter.h"
#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/simple_clock.h"
#include "foundation/logging/current_logger.h"
#include "http/values/http_request.h"
#include "http/values/http_status_code.h"
#include "http/values/request_context.h"
#include "tests/support/log_capture.h"

// Clocks, requests and log checks shared by the throttler tests.
namespace lum::http::internals::throttler_testing {

using namespace std::chrono_literals;

class FakeSteadyClock : public fundamentals::SimpleClock<std::chrono::steady_clock> {
 public:
  std::chrono::steady_clock::time_point now() const override { return time; }
  std::chrono::steady_clock::time_point time{std::chrono::hours(1)};
};

// Half a second past a whole second, so that truncating to whole seconds shows.
class FakeSystemClock : public fundamentals::SimpleClock<std::chrono::system_clock> {
 public:
  std::chrono::system_clock::time_point now() const override { return time; }
  std::chrono::sys_seconds wholeSecond() const { return std::chrono::floor<std::chrono::seconds>(time); }
  std::chrono::system_clock::time_point time{std::chrono::sys_days{std::chrono::year{2024} / 3 / 1} + 12h +
                                             500ms};
};

// A new request (with an identifier of its own) for https://host/path.
inline RequestContext requestTo(const std::string& host, const QString& path) {
  HttpRequest request(HttpRequest::AuthenticationMode::None, HttpRequest::Priority::Medium);
  request.method = HttpMethod::Get;
  request.url.scheme = Scheme::Https;
  request.url.host = host;
  request.url.port = std::uint16_t{443};
  request.path = path;
  return RequestContext(request, nullptr);
}

// The context as the sender reports it once its reply has finished.
inline RequestContext answered(RequestContext context, fundamentals::Optional<HttpStatusCode> status,
                               fundamentals::Optional<std::string> retryAfter = {}) {
  context.response.statusCode = status;
  if (retryAfter) context.response.headers.add("Retry-After", retryAfter.value());
  return context;
}

inline std::vector<std::uint64_t> idsOf(const std::vector<RequestContext>& contexts) {
  std::vector<std::uint64_t> ids;
  for (const auto& context : contexts) ids.push_back(context.request.id);
  return ids;
}

// The instant as the throttler's log lines show it.
inline std::string logTime(std::chrono::sys_seconds instant) {
  return fmt::format("{:%F %TT%z}", fundamentals::chrono_algorithms::EpochTimePoint{instant});
}

inline std::string programLogger() { return service_library::currentLoggerName(); }

// True when `logger` wrote exactly `text` (after the thread and logger prefix) at `priority`.
inline bool logged(const testing::LogCapture& capture, std::string_view logger,
                   Poco::Message::Priority priority, std::string_view text) {
  const std::string prefix = fmt::format("][{}]: ", logger);
  for (const auto& line : capture.lines()) {
    if (line.priority != priority || line.text.size() < prefix.size() + text.size()) continue;
    const std::string_view tail = std::string_view(line.text).substr(line.text.size() - text.size());
    const std::string_view before =
        std::string_view(line.text).substr(line.text.size() - text.size() - prefix.size(), prefix.size());
    if (tail == text && before == prefix) return true;
  }
  return false;
}

}  // namespace lum::http::internals::throttler_testing
