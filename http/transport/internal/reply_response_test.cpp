#include "http/transport/internal/reply_response.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "http/transport/request_queue_processor_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/registered_channels.h"

namespace lum::http::internals {
namespace {

using ErrorType = ResponseListener::ErrorType;

class ReplyResponseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::useTestClientSettings(); }

  static RequestContext makeContext() {
    HttpRequest request(HttpRequest::AuthenticationMode::None, HttpRequest::Priority::Medium);
    request.method = HttpMethod::Get;
    request.url = Url{Scheme::Https, "example.com", std::uint16_t{443}};
    request.path = "v1/items";
    return RequestContext(request, nullptr);
  }

  lum::testing::RegisteredChannels channel_{{"HttpTraffic"}};
};

struct ReplyCase {
  const char* description;
  std::optional<int> status;
  QNetworkReply::NetworkError error;
  std::optional<HttpStatusCode> expectedStatus;
  QByteArray expectedContent;
  std::optional<ErrorType> expectedError;
  // The program aborted the reply itself.
  bool abortedHere = false;
};

TEST_F(ReplyResponseTest, StatusBodyAndErrorTypeFollowTheReply) {
  const ReplyCase cases[] = {
      {"status without error", 200, QNetworkReply::NoError, HttpStatusCode::Ok, "body", std::nullopt},
      {"HTTP error with status", 404, QNetworkReply::ContentNotFoundError, HttpStatusCode::NotFound, "body",
       std::nullopt},
      {"server error with status", 503, QNetworkReply::ServiceUnavailableError,
       HttpStatusCode::ServiceUnavailable, "body", std::nullopt},
      {"network error, no status", std::nullopt, QNetworkReply::ConnectionRefusedError, std::nullopt, "",
       ErrorType::ServerProblemError},
      {"closed while running", std::nullopt, QNetworkReply::RemoteHostClosedError, std::nullopt, "",
       ErrorType::BrokenDueToPauseOrAbort},
      {"proxy error", std::nullopt, QNetworkReply::ProxyAuthenticationRequiredError, std::nullopt, "",
       ErrorType::Other},
      {"cancelled by the network layer: the transfer timed out", std::nullopt,
       QNetworkReply::OperationCanceledError, std::nullopt, "", ErrorType::Timeout},
      {"cancelled by the program", std::nullopt, QNetworkReply::OperationCanceledError, std::nullopt, "",
       ErrorType::BrokenDueToPauseOrAbort, true},
      {"status unknown to the client", 599, QNetworkReply::UnknownServerError, std::nullopt, "",
       std::nullopt},
  };
  for (const ReplyCase& replyCase : cases) {
    SCOPED_TRACE(replyCase.description);
    testing::FakeNetworkReply reply;
    if (replyCase.status) reply.setStatus(*replyCase.status);
    if (replyCase.error != QNetworkReply::NoError) reply.failWith(replyCase.error, "failed");
    RequestContext context = makeContext();
    context.replyAborted = replyCase.abortedHere;

    fillResponse(context, "body", reply, true);

    EXPECT_EQ(context.response.statusCode.hasValue(), replyCase.expectedStatus.has_value());
    if (replyCase.expectedStatus && context.response.statusCode.hasValue()) {
      EXPECT_EQ(context.response.statusCode.value(), *replyCase.expectedStatus);
    }
    EXPECT_EQ(context.response.content, replyCase.expectedContent);
    EXPECT_EQ(context.error.hasValue(), replyCase.expectedError.has_value());
    if (replyCase.expectedError && context.error.hasValue()) {
      EXPECT_EQ(context.error.value(), *replyCase.expectedError);
    }
  }
}

TEST_F(ReplyResponseTest, AClosedConnectionAfterStopIsOther) {
  testing::FakeNetworkReply reply;
  reply.failWith(QNetworkReply::RemoteHostClosedError, "closed");
  RequestContext context = makeContext();

  fillResponse(context, "", reply, false);

  ASSERT_TRUE(context.error.hasValue());
  EXPECT_EQ(context.error.value(), ErrorType::Other);
}

TEST_F(ReplyResponseTest, CopiesEveryRawHeaderAndDumpsTheResponse) {
  testing::FakeNetworkReply reply;
  reply.setStatus(201);
  reply.addHeader("X-Trace", "abc");
  reply.addHeader("Content-Type", "text/plain");
  reply.addHeader("Authorization", "Bearer 0123456789abcdef");
  RequestContext context = makeContext();
  testing::LogCapture capture;

  fillResponse(context, "created", reply, true);

  std::vector<std::pair<std::string, std::string>> headers(context.response.headers.begin(),
                                                           context.response.headers.end());
  const std::vector<std::pair<std::string, std::string>> expected{
      {"Authorization", "Bearer 0123456789abcdef"}, {"Content-Type", "text/plain"}, {"X-Trace", "abc"}};
  EXPECT_EQ(headers, expected);
  const std::string dump = fmt::format(
      "Reply:\n[HTTP RESPONSE][ID {}]\nResponse code: 201 - Created (7 bytes)\n", context.request.id);
  ASSERT_EQ(capture.count(dump), 1u);
  EXPECT_EQ(capture.count("X-Trace:abc"), 1u);
  EXPECT_EQ(capture.count("0123456789abcdef"), 0u) << "the dump masks secrets";
  for (const auto& line : capture.lines()) {
    if (line.text.find("Reply:\n") != std::string::npos) {
      EXPECT_EQ(line.logger, "HttpTraffic");
      EXPECT_EQ(line.priority, Poco::Message::PRIO_INFORMATION);
    }
  }
}

struct BodyCase {
  const char* description;
  std::vector<std::pair<std::string, std::string>> headers;
  QByteArray body;
  std::optional<std::string> logged;
};

TEST_F(ReplyResponseTest, LogsTheBodyOfJsonResponsesOnly) {
  const BodyCase cases[] = {
      {"json", {{"Content-Type", "application/json"}}, R"({"a":1})", R"({"a":1})"},
      {"any letter case with a charset", {{"content-type", "APPLICATION/JSON; charset=utf-8"}}, "[1]", "[1]"},
      {"empty json", {{"Content-Type", "application/json"}}, "", "[EMPTY]"},
      {"the json one of two content types",
       {{"Content-Type", "text/plain"}, {"Content-Type", "application/json"}},
       "{}",
       "{}"},
      {"sensitive members masked",
       {{"Content-Type", "application/json"}},
       R"({"access_token":"abcdefghijklmnop","refresh_token":"0123456789ABCDEF","expires_in":3600})",
       R"({"access_token":"abcd...mnop","refresh_token":"0123...CDEF","expires_in":3600})"},
      {"masked as the json that a later content type announces",
       {{"Content-Type", "text/plain"}, {"Content-Type", "application/json"}},
       R"({"access_token":"abcdefghijklmnop"})",
       R"({"access_token":"abcd...mnop"})"},
      {"plain text", {{"Content-Type", "text/plain"}}, "text", std::nullopt},
      {"json in another header", {{"Accept", "application/json"}}, "{}", std::nullopt},
      {"no headers", {}, "{}", std::nullopt},
  };
  for (const BodyCase& bodyCase : cases) {
    SCOPED_TRACE(bodyCase.description);
    HttpResponse response;
    response.requestId = 42;
    response.content = bodyCase.body;
    for (const auto& [name, value] : bodyCase.headers) response.headers.add(name, value);
    testing::LogCapture capture;

    logResponseBody(response);

    if (bodyCase.logged) {
      EXPECT_EQ(capture.count("[HTTP RESPONSE BODY][ID 42]\n" + *bodyCase.logged), 1u);
    }
    EXPECT_EQ(capture.count("[HTTP RESPONSE BODY]"), bodyCase.logged ? 1u : 0u);
    EXPECT_EQ(capture.count("abcdefghijklmnop"), 0u);
    EXPECT_EQ(capture.count("0123456789ABCDEF"), 0u);
  }
}

}  // namespace
}  // namespace lum::http::internals
