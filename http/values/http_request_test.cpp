#include "http/values/http_request.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace lum::http {
namespace {

using Mode = HttpRequest::AuthenticationMode;
using Priority = HttpRequest::Priority;

HttpRequest makeRequest() {
  return HttpRequest(Mode::None, Priority::Medium);
}

TEST(HttpRequestTest, DefaultsOfAFreshRequest) {
  const HttpRequest request(Mode::QueryParameter, Priority::High);
  EXPECT_EQ(request.url.scheme, Scheme::Http);
  EXPECT_EQ(request.url.host, "");
  ASSERT_TRUE(request.url.port.hasValue());
  EXPECT_EQ(request.url.port.value(), 80);
  EXPECT_EQ(request.method, HttpMethod::Unknown);
  EXPECT_EQ(request.timeout, 10);
  EXPECT_EQ(request.acceptedEncodings, 3u);
  EXPECT_EQ(request.requestType, RequestType::Normal);
  EXPECT_EQ(request.version, HttpVersion::Http11);
  EXPECT_EQ(request.authenticationMode, Mode::QueryParameter);
  EXPECT_EQ(request.priority, Priority::High);
  EXPECT_FALSE(request.useETags);
  EXPECT_FALSE(request.filler.hasValue());
  ASSERT_NE(request.processingState, nullptr);
  EXPECT_FALSE(request.processingState->isAborted());
  EXPECT_FALSE(request.processingState->isPaused());
}

TEST(HttpRequestTest, EveryConstructionTakesTheNextIdentifier) {
  const HttpRequest first = makeRequest();
  const HttpRequest second = makeRequest();
  EXPECT_GE(first.id, 1u);
  EXPECT_EQ(second.id, first.id + 1);
}

TEST(HttpRequestTest, ACopyIsTheSameRequestWithTheSameProcessingState) {
  HttpRequest original = makeRequest();
  original.path = "v1/events";
  int fillerCalls = 0;
  original.filler = HttpRequest::Filler([&fillerCalls](HttpRequest&) {
    ++fillerCalls;
    return HttpRequest::FillResult::Success;
  });

  HttpRequest copy = original;
  EXPECT_EQ(copy.id, original.id);
  EXPECT_EQ(copy.path, original.path);
  ASSERT_TRUE(copy.filler.hasValue());
  EXPECT_EQ(copy.filler.value()(copy), HttpRequest::FillResult::Success);
  EXPECT_EQ(fillerCalls, 1);

  copy.processingState->setAborted(true);
  EXPECT_TRUE(original.processingState->isAborted());

  HttpRequest assigned = makeRequest();
  assigned = original;
  EXPECT_EQ(assigned.id, original.id);
  EXPECT_EQ(assigned.processingState, original.processingState);
}

TEST(HttpRequestTest, AMovedFromRequestKeepsAFreshProcessingStateOfItsOwn) {
  HttpRequest source = makeRequest();
  source.url.host = "example.com";
  const auto sharedState = source.processingState;
  const std::uint64_t id = source.id;

  HttpRequest target(std::move(source));
  EXPECT_EQ(target.id, id);
  EXPECT_EQ(target.url.host, "example.com");
  EXPECT_EQ(target.processingState, sharedState);
  ASSERT_NE(source.processingState, nullptr);
  EXPECT_NE(source.processingState, sharedState);

  target.processingState->setAborted(true);
  EXPECT_FALSE(source.processingState->isAborted());
  // Still a request that can be written, copied and sent.
  EXPECT_NO_THROW((void)fmt::format("{:uo}", source));

  HttpRequest assigned = makeRequest();
  assigned = std::move(target);
  EXPECT_EQ(assigned.id, id);
  EXPECT_EQ(assigned.processingState, sharedState);
  ASSERT_NE(target.processingState, nullptr);
  EXPECT_NE(target.processingState, sharedState);
}

TEST(HttpRequestTest, RenewedProcessingStateLeavesTheAbortedAttemptBehind) {
  HttpRequest request = makeRequest();
  const HttpRequest attempt = request;
  attempt.processingState->setAborted(true);

  request.renewProcessingState();
  EXPECT_FALSE(request.processingState->isAborted());
  EXPECT_TRUE(attempt.processingState->isAborted());
  EXPECT_EQ(request.id, attempt.id);
}

TEST(HttpRequestTest, ProcessingStateLockIsRecursive) {
  const HttpRequest request = makeRequest();
  const auto lock = request.processingState->lock();
  request.processingState->setPaused(true);
  EXPECT_TRUE(request.processingState->isPaused());
}

TEST(HttpRequestTest, TransferTimeoutIsRangeCheckedBeforeItBecomesMilliseconds) {
  constexpr int kLongest = std::numeric_limits<int>::max() / 1000 * 1000;
  const std::vector<std::pair<std::int64_t, int>> cases{
      {10, 10000},
      {0, 0},
      {-5, 0},
      {std::numeric_limits<int>::max() / 1000, kLongest},
      {std::numeric_limits<int>::max() / 1000 + 1, kLongest},
      {std::int64_t{1} << 40, kLongest},
      {std::numeric_limits<std::int64_t>::max(), kLongest},
      {std::numeric_limits<std::int64_t>::min(), 0},
  };
  for (const auto& [seconds, milliseconds] : cases) {
    HttpRequest request = makeRequest();
    request.timeout = seconds;
    EXPECT_EQ(request.transferTimeoutMilliseconds(), milliseconds) << seconds;
  }
}

HttpRequest requestTo(Scheme scheme, std::string host, fundamentals::Optional<std::uint16_t> port,
                      QString path, std::vector<std::pair<std::string, std::string>> query) {
  HttpRequest request = makeRequest();
  request.url.scheme = scheme;
  request.url.host = std::move(host);
  request.url.port = port;
  request.path = std::move(path);
  for (auto& [name, value] : query) request.query.add(std::move(name), std::move(value));
  return request;
}

TEST(HttpRequestTest, UrlFormsMaskSensitiveQueryValuesOnlyForLogs) {
  struct Case {
    HttpRequest request;
    std::string url;
    std::string maskedUrl;
  };
  const std::vector<Case> cases{
      {makeRequest(), "http:///", "http:///"},
      {requestTo(Scheme::Https, "example.com", std::uint16_t{443}, "", {}), "https://example.com/",
       "https://example.com/"},
      {requestTo(Scheme::Https, "example.com", std::uint16_t{8443}, "v1/events", {{"page", ""}}),
       "https://example.com:8443/v1/events?page", "https://example.com:8443/v1/events?page"},
      {requestTo(Scheme::Http, "h", {}, "p", {{"Token", "abcdefghijkl"}, {"page", "2"}, {"code", "xyz"}}),
       "http://h/p?code=xyz&page=2&Token=abcdefghijkl", "http://h/p?code=...&page=2&Token=ab...kl"},
  };
  for (const Case& testCase : cases) {
    EXPECT_EQ(fmt::format("{:u}", testCase.request), testCase.url);
    EXPECT_EQ(fmt::format("{:uo}", testCase.request), testCase.maskedUrl);
  }
}

TEST(HttpRequestTest, DumpMasksHeadersQueryAndBodySecrets) {
  HttpRequest request = requestTo(Scheme::Https, "api.example.com", std::uint16_t{443}, "v1/events",
                                  {{"page", "2"}, {"token", "abcdefghijkl"}});
  request.method = HttpMethod::Post;
  request.headers.add("Content-Type", "application/json");
  request.headers.add("Authorization", "Bearer abcdefghijklmnopqrstuvwxyz0123");
  request.content = R"({"password":"hunter22","event":"x"})";

  EXPECT_EQ(fmt::format("{}", request),
            fmt::format("[HTTP REQUEST][ID {}]\nVersion: HTTP 1.1\nMethod: Post\n"
                        "Url: https://api.example.com/v1/events?page=2&token=ab...kl\n"
                        "Authorization:Bearer a...wxyz0123\nContent-Type:application/json\n"
                        "Content: {{\"password\":\"hu...22\",\"event\":\"x\"}}\n",
                        request.id));
}

TEST(HttpRequestTest, DumpOfARequestWithoutBodyEndsWithContentEmpty) {
  HttpRequest request = makeRequest();
  request.version = HttpVersion::Http10;
  EXPECT_EQ(
      fmt::format("{}", request),
      fmt::format(
          "[HTTP REQUEST][ID {}]\nVersion: HTTP 1.0\nMethod: Unknown\nUrl: http:///\n\nContent: EMPTY\n",
          request.id));
}

}  // namespace
}  // namespace lum::http
