/*
 * Exercises the request context without a network: contexts are built from one fixed request,
 * exceptions are handed straight to setError, and the results are read from the context's fields
 * and from captured log lines. Classification is tested first on its own and then through
 * setError, where the elapsed time and an earlier error also shape the message. Where a capture is
 * created matters, since it is meant to see only the calls that follow it.
 */
#include "http/values/request_context.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "http/values/http_response_error.h"
#include "http/values/internal/response_error_classification.h"
#include "tests/support/log_capture.h"
#include "tests/support/registered_channels.h"

namespace lum::http::internals {
namespace {

using ErrorType = ResponseListener::ErrorType;
using namespace std::chrono_literals;

// Stands still until a test changes `time`, so the elapsed times in the messages are exact.
class FakeSteadyClock : public fundamentals::SimpleClock<std::chrono::steady_clock> {
 public:
  std::chrono::steady_clock::time_point now() const override { return time; }
  std::chrono::steady_clock::time_point time{std::chrono::seconds(1000)};
};

// The token's twelve characters are masked to "ab...kl", which lets tests tell the two URL texts
// apart. Port 443 is the default for https, so neither text shows a port.
HttpRequest requestWithToken() {
  HttpRequest request(HttpRequest::AuthenticationMode::None, HttpRequest::Priority::Medium);
  request.url.scheme = Scheme::Https;
  request.url.host = "example.com";
  request.url.port = std::uint16_t{443};
  request.path = "v1/events";
  request.query.add("page", "2");
  request.query.add("token", "abcdefghijkl");
  return request;
}

TEST(RequestContextTest, ConstructionFromARequestComputesUrlsResponseIdAndETagRecord) {
  const HttpRequest request = requestWithToken();
  const RequestContext context(request, nullptr);

  EXPECT_EQ(context.request.id, request.id);
  EXPECT_EQ(context.request.processingState, request.processingState);
  EXPECT_EQ(context.response.requestId, request.id);
  EXPECT_EQ(context.url, "https://example.com/v1/events?page=2&token=abcdefghijkl");
  EXPECT_EQ(context.maskedUrl, "https://example.com/v1/events?page=2&token=ab...kl");
  EXPECT_FALSE(context.error.hasValue());
  EXPECT_FALSE(context.startTime.hasValue());
  ASSERT_TRUE(context.eTag.hasValue());
  // MD5 of the "{:u}" text.
  EXPECT_EQ(context.eTag.value().requestUrlHash, "3e4a9d8eefdbf9bf3aafe42985ac9467");
  // No tag is known yet: the record exists for its URL hash, with an empty tag and an empty
  // response.
  EXPECT_EQ(context.eTag.value().eTag, "");
  EXPECT_TRUE(context.eTag.value().response.isEmpty());
}

// Unlike a context made from a request, this one has no cache record at all, rather than a record
// with an empty tag.
TEST(RequestContextTest, DefaultContextIsEmpty) {
  const RequestContext context;
  EXPECT_EQ(context.request.authenticationMode, HttpRequest::AuthenticationMode::None);
  EXPECT_EQ(context.request.priority, HttpRequest::Priority::Medium);
  EXPECT_EQ(context.listener, nullptr);
  EXPECT_FALSE(context.error.hasValue());
  EXPECT_FALSE(context.eTag.hasValue());
  EXPECT_TRUE(context.url.empty());
  EXPECT_TRUE(context.maskedUrl.empty());
}

TEST(RequestContextTest, UpdateUrlTextsFollowsTheRequest) {
  RequestContext context(requestWithToken(), nullptr);
  // Changing the request leaves both texts as they were, since they are stored strings; the call
  // below is what renews them.
  context.request.url.host = "redirected.example.com";
  context.request.path = "v2";
  context.updateUrlTexts();
  EXPECT_EQ(context.url, "https://redirected.example.com/v2?page=2&token=abcdefghijkl");
  EXPECT_EQ(context.maskedUrl, "https://redirected.example.com/v2?page=2&token=ab...kl");
}

// The two names differ only in case, yet each entry keeps its own spelling, value and place.
TEST(RequestContextTest, AddedResponseHeadersKeepEarlierValues) {
  RequestContext context(requestWithToken(), nullptr);
  context.addResponseHeader("Set-Cookie", "a=1");
  context.addResponseHeader("set-cookie", "b=2");
  EXPECT_EQ(
      std::vector(context.response.headers.begin(), context.response.headers.end()),
      (std::vector<std::pair<const std::string, std::string>>{{"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}}));
}

TEST(RequestContextTest, ClassificationOfTheExceptionItIsHanded) {
  const lum::testing::RegisteredChannels channel({"HttpTraffic"});
  struct Case {
    std::exception_ptr exception;
    bool processorRunning;
    ErrorType expected;
    std::string logged;
  };
  // For a standard exception such as "boom" the flag decides: Other while the processor runs,
  // BrokenDueToPauseOrAbort once it has stopped. The thrown 42 is no standard exception and stays
  // Other in both states. An empty `logged` means that nothing may be logged.
  const std::vector<Case> cases{
      {std::make_exception_ptr(std::runtime_error("boom")), true, ErrorType::Other,
       "An error occurred during request processing. boom"},
      {std::make_exception_ptr(std::runtime_error("boom")), false, ErrorType::BrokenDueToPauseOrAbort,
       "An error occurred during request processing. boom"},
      {std::make_exception_ptr(HttpResponseError("paused")), true, ErrorType::BrokenDueToPauseOrAbort, ""},
      {std::make_exception_ptr(42), true, ErrorType::Other, "Failed to find response error mapping."},
      {std::make_exception_ptr(42), false, ErrorType::Other, "Failed to find response error mapping."},
      {std::exception_ptr(), true, ErrorType::Other, "Failed to find response error mapping."},
  };
  for (const Case& testCase : cases) {
    // A new capture for each case, so that the count covers this case's lines alone.
    testing::LogCapture capture;
    EXPECT_EQ(determineResponseErrorType(testCase.exception, testCase.processorRunning), testCase.expected);
    if (testCase.logged.empty()) {
      EXPECT_TRUE(capture.lines().empty());
    } else {
      EXPECT_EQ(capture.count(testCase.logged), 1u) << testCase.logged;
    }
  }
  // Outside any handler: nothing is "in flight", and the reference is classified all the same.
  EXPECT_EQ(std::current_exception(), nullptr);
  EXPECT_EQ(determineResponseErrorType(HttpResponseError("aborted"), true),
            ErrorType::BrokenDueToPauseOrAbort);
  EXPECT_EQ(determineResponseErrorType(std::logic_error("bad"), true), ErrorType::Other);
}

TEST(RequestContextTest, SetErrorWhileTheProcessorRunsLogsTheErrorWithElapsedTime) {
  FakeSteadyClock clock;
  RequestContext context(requestWithToken(), nullptr);
  context.startTime = clock.time;
  // The elapsed time is 1500.999 ms. The cast to milliseconds truncates, so the message says 1500,
  // not 1501.
  clock.time += 1500ms + 999us;

  testing::LogCapture capture;
  context.setError(std::runtime_error("connection reset"), true, clock);

  ASSERT_TRUE(context.error.hasValue());
  EXPECT_EQ(context.error.value(), ErrorType::Other);
  EXPECT_TRUE(capture.contains(
      fmt::format("An error occurred, Other, while performing request (requestId: {}) for URL "
                  "'https://example.com/v1/events?page=2&token=ab...kl' after 1500 ms. connection reset",
                  context.request.id)));
  // Searches everything captured, not just the message above, for the unmasked token.
  EXPECT_FALSE(capture.contains("abcdefghijkl"));
}

TEST(RequestContextTest, SetErrorAfterTheProcessorStoppedIsAnAbortAtInformationLevel) {
  FakeSteadyClock clock;
  // `startTime` stays unset, so the clock's 1000 seconds do not count and the message reports 0
  // ms.
  RequestContext context(requestWithToken(), nullptr);

  testing::LogCapture capture;
  context.setError(std::runtime_error("closed"), false, clock);

  ASSERT_TRUE(context.error.hasValue());
  EXPECT_EQ(context.error.value(), ErrorType::BrokenDueToPauseOrAbort);
  const std::string expected = fmt::format(
      "Network exception occurred while aborting/pausing a request (requestId: {}), url: "
      "https://example.com/v1/events?page=2&token=ab...kl, after: 0 ms. closed",
      context.request.id);
  // The level has to be read from the matching line itself. `found` makes the test fail when no
  // line matches, as the loop would then have checked nothing.
  bool found = false;
  for (const auto& line : capture.lines()) {
    if (line.text.find(expected) == std::string::npos) continue;
    found = true;
    EXPECT_EQ(line.priority, Poco::Message::PRIO_INFORMATION);
  }
  EXPECT_TRUE(found);
}

TEST(RequestContextTest, SetErrorKeepsTheFirstErrorAndLogsAgainstIt) {
  FakeSteadyClock clock;
  RequestContext context(requestWithToken(), nullptr);
  // Runs before the capture exists, so the lines checked below come from the second call.
  context.setError(HttpResponseError("aborted"), true, clock);

  testing::LogCapture capture;
  context.setError(std::runtime_error("late"), true, clock);

  EXPECT_EQ(context.error.value(), ErrorType::BrokenDueToPauseOrAbort);
  // The second exception is reported as Other, its own class, while the closing message follows
  // the recorded BrokenDueToPauseOrAbort although the processor still runs.
  EXPECT_TRUE(capture.contains("Context error already set. Exception error is Other."));
  EXPECT_TRUE(capture.contains("Network exception occurred while aborting/pausing a request"));
  // The comma and the space matter: classifying the same exception logs "An error occurred during
  // request processing.", which a shorter search text would also match.
  EXPECT_FALSE(capture.contains("An error occurred, "));
}

TEST(RequestContextTest, CopiesShareListenerAndProcessingState) {
  // Empty handlers are enough, since the test compares only the pointers and never calls the
  // listener.
  class Listener : public ResponseListener {
   public:
    void onStarted(const HttpRequest&) override {}
    void onFinished(const HttpRequest&, const HttpResponse&) override {}
    void onError(const HttpRequest&, ErrorType, const fundamentals::Optional<HttpResponse>&) override {}
  };
  const RequestContext context(requestWithToken(), std::make_shared<Listener>());
  const RequestContext copy = context;
  EXPECT_EQ(copy.listener, context.listener);
  EXPECT_EQ(copy.request.processingState, context.request.processingState);
  EXPECT_EQ(copy.request.id, context.request.id);
}

}  // namespace
}  // namespace lum::http::internals
