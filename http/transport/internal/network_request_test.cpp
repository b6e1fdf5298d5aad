#include "http/transport/internal/network_request.h"

#include <gtest/gtest.h>

#include <QNetworkRequest>
#include <stdexcept>

#include "http/transport/http_client_test_pair_test_support.h"

namespace lum::http::internals {
namespace {

RequestContext contextOf(HttpMethod method, HttpRequest::Priority priority = HttpRequest::Priority::Medium) {
  HttpRequest request(HttpRequest::AuthenticationMode::None, priority);
  request.method = method;
  request.url.scheme = Scheme::Https;
  request.url.host = "example.com";
  request.url.port = std::uint16_t{443};
  request.path = "v1/items";
  return RequestContext(request, nullptr);
}

std::string rawHeader(const QNetworkRequest& request, const char* name) {
  return request.rawHeader(name).toStdString();
}

TEST(ConfigureNetworkRequestTest, RedirectsAndTimeOutFollowTheRequest) {
  const struct {
    std::int64_t timeoutSeconds;
    int transferTimeout;
  } cases[] = {{10, 10000}, {0, 0}, {3, 3000}};
  for (const auto& tested : cases) {
    RequestContext context = contextOf(HttpMethod::Get);
    context.request.timeout = tested.timeoutSeconds;
    QNetworkRequest request;
    configureNetworkRequest(context, request);
    EXPECT_EQ(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
              QNetworkRequest::NoLessSafeRedirectPolicy);
    EXPECT_EQ(request.maximumRedirectsAllowed(), 10);
    EXPECT_EQ(request.transferTimeout(), tested.transferTimeout);
  }
}

TEST(ConfigureNetworkRequestTest, ARequestWithAuthorisationOrABodyIsRedirectedOnlyWithinItsOrigin) {
  const struct {
    const char* description;
    HttpMethod method;
    const char* header;
    const char* parameter;
    const char* content;
    QNetworkRequest::RedirectPolicy expected;
  } cases[] = {
      {"bearer header", HttpMethod::Get, "Authorization", nullptr, "",
       QNetworkRequest::SameOriginRedirectPolicy},
      {"token parameter", HttpMethod::Get, nullptr, "token", "", QNetworkRequest::SameOriginRedirectPolicy},
      {"a form body", HttpMethod::Post, nullptr, nullptr, "client_secret=abc",
       QNetworkRequest::SameOriginRedirectPolicy},
      {"a body of any kind", HttpMethod::Put, nullptr, nullptr, "{}",
       QNetworkRequest::SameOriginRedirectPolicy},
      {"an empty post", HttpMethod::Post, "X-Trace", "page", "", QNetworkRequest::NoLessSafeRedirectPolicy},
      {"neither", HttpMethod::Get, "X-Trace", "page", "", QNetworkRequest::NoLessSafeRedirectPolicy}};
  for (const auto& tested : cases) {
    SCOPED_TRACE(tested.description);
    RequestContext context = contextOf(tested.method);
    context.request.content = tested.content;
    if (tested.header) context.request.headers.add(tested.header, "Bearer 0123456789abcdef");
    if (tested.parameter) context.request.query.add(tested.parameter, "0123456789abcdef");
    QNetworkRequest request;
    configureNetworkRequest(context, request);
    EXPECT_EQ(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(), tested.expected);
  }
}

TEST(ConfigureNetworkRequestTest, PriorityIsMappedAndAnUnknownOneRefused) {
  const struct {
    HttpRequest::Priority priority;
    QNetworkRequest::Priority expected;
  } cases[] = {{HttpRequest::Priority::Low, QNetworkRequest::LowPriority},
               {HttpRequest::Priority::Medium, QNetworkRequest::NormalPriority},
               {HttpRequest::Priority::High, QNetworkRequest::HighPriority}};
  for (const auto& tested : cases) {
    RequestContext context = contextOf(HttpMethod::Get, tested.priority);
    QNetworkRequest request;
    configureNetworkRequest(context, request);
    EXPECT_EQ(request.priority(), tested.expected);
  }
  RequestContext context = contextOf(HttpMethod::Get, static_cast<HttpRequest::Priority>(3));
  QNetworkRequest request;
  try {
    configureNetworkRequest(context, request);
    FAIL() << "an unknown priority was accepted";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Unsupported priority 3.");
  }
}

TEST(ConfigureNetworkRequestTest, MethodsWithABodyGetTheFormTypeAndTheLength) {
  const struct {
    HttpMethod method;
    bool withBody;
  } cases[] = {{HttpMethod::Get, false},
               {HttpMethod::Head, false},
               {HttpMethod::Post, true},
               {HttpMethod::Put, true},
               {HttpMethod::Delete, true}};
  for (const auto& tested : cases) {
    RequestContext context = contextOf(tested.method);
    context.request.content = "a=1&b=2";
    QNetworkRequest request;
    configureNetworkRequest(context, request);
    EXPECT_EQ(rawHeader(request, "Content-Type"), tested.withBody ? "application/x-www-form-urlencoded" : "")
        << toString(tested.method);
    EXPECT_EQ(request.header(QNetworkRequest::ContentLengthHeader).isValid(), tested.withBody);
    if (tested.withBody) {
      EXPECT_EQ(request.header(QNetworkRequest::ContentLengthHeader).toLongLong(), 7);
    }
  }
}

TEST(ConfigureNetworkRequestTest, TheUnknownMethodIsRefused) {
  RequestContext context = contextOf(HttpMethod::Unknown);
  QNetworkRequest request;
  try {
    configureNetworkRequest(context, request);
    FAIL() << "the unknown method was accepted";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Unsupported http method Unknown");
  }
}

TEST(ConfigureNetworkRequestTest, RequestHeadersGoOutWithTheSendTimeAndTheLastValueOfEachName) {
  RequestContext context = contextOf(HttpMethod::Post);
  context.request.headers.add("Content-Type", "application/json");
  context.request.headers.add("X-Schedule-Time", "Mon, 01 Jan 2024 00:00:00 GMT");
  context.request.headers.add("X-Schedule-Time", "Tue, 02 Jan 2024 00:00:00 GMT");
  context.request.headers.add("X-Send-Time", "stale");
  QNetworkRequest request;
  configureNetworkRequest(context, request);

  EXPECT_EQ(rawHeader(request, "Content-Type"), "application/json");
  EXPECT_EQ(rawHeader(request, "X-Schedule-Time"), "Tue, 02 Jan 2024 00:00:00 GMT");
  // The request itself keeps the one send time it went out with.
  std::size_t sendTimes = 0;
  for (const auto& [name, value] : context.request.headers) {
    if (name == "X-Send-Time") {
      ++sendTimes;
      EXPECT_EQ(value, rawHeader(request, "X-Send-Time"));
    }
  }
  EXPECT_EQ(sendTimes, 1u);
  EXPECT_TRUE(testing::isHttpDate(rawHeader(request, "X-Send-Time")));
}

}  // namespace
}  // namespace lum::http::internals
