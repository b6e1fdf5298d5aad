#include "http/clients/response_fetcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/strings/mask_for_log.h"
#include "http/clients/internal/response_fetcher_error.h"
#include "http/transport/recording_request_sender_test_support.h"
#include "http/values/http_status_check.h"

namespace lum::http {
namespace {

using testing::RecordingRequestSender;
using testing::responseWith;
using ErrorType = ResponseListener::ErrorType;
using Listener = std::shared_ptr<ResponseListener>;

// A service API of one request.
class EventsApi : public ResponseFetcher {
 public:
  using ResponseFetcher::fetch;
  using ResponseFetcher::ResponseFetcher;
};

HttpRequest eventRequest() {
  HttpRequest request(HttpRequest::AuthenticationMode::None, HttpRequest::Priority::High);
  request.method = HttpMethod::Post;
  request.url = {Scheme::Https, "metrics.example", std::uint16_t{443}};
  request.path = "clients/12345678901234567/events";
  return request;
}

RecordingRequestSender::Reaction answerWith(fundamentals::Optional<HttpStatusCode> status) {
  return [status](const HttpRequest& request, const Listener& listener) {
    listener->onStarted(request);
    listener->onFinished(request, responseWith(request, status, "content"));
  };
}

RecordingRequestSender::Reaction failWith(ErrorType error, fundamentals::Optional<HttpStatusCode> status) {
  return [error, status](const HttpRequest& request, const Listener& listener) {
    fundamentals::Optional<HttpResponse> response;
    if (status) response = responseWith(request, status);
    listener->onError(request, error, response);
  };
}

TEST(ResponseFetcherTest, ReturnsTheResponseOfAFinishedRequestWhateverItsStatus) {
  for (const auto status : {HttpStatusCode::NoContent, HttpStatusCode::NotFound}) {
    RecordingRequestSender sender;
    sender.addReaction(answerWith(status));
    fundamentals::AbortSignal abort;
    EventsApi api(abort, sender);
    HttpRequest request = eventRequest();

    const HttpResponse response = api.fetch(request);

    EXPECT_EQ(response.statusCode, fundamentals::Optional<HttpStatusCode>(status));
    EXPECT_EQ(response.content, "content");
    EXPECT_EQ(response.requestId, request.id);
  }
}

TEST(ResponseFetcherTest, AFailedRequestThrowsWithItsPathAndStatusCode) {
  const struct {
    ErrorType error;
    fundamentals::Optional<HttpStatusCode> status;
    std::string message;
  } cases[] = {
      {ErrorType::ServerProblemError, HttpStatusCode::ServiceUnavailable,
       "Failed performing request 'clients/12345678901234567/events'. Error: 503."},
      {ErrorType::HostNotFound, {}, "Failed performing request 'clients/12345678901234567/events'. Error: ."},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.message);
    RecordingRequestSender sender;
    sender.addReaction(failWith(testCase.error, testCase.status));
    fundamentals::AbortSignal abort;
    EventsApi api(abort, sender);
    HttpRequest request = eventRequest();

    try {
      api.fetch(request);
      ADD_FAILURE() << "no error";
    } catch (const ResponseFetcherError& error) {
      EXPECT_EQ(error.message(), testCase.message);
    }
  }
}

TEST(ResponseFetcherTest, AnAbortedFetchReturnsAnEmptyResponseWithoutThrowing) {
  RecordingRequestSender sender;
  fundamentals::AbortSignal abort;
  // The operation is aborted while its request is answered.
  sender.addReaction([&abort](const HttpRequest& request, const Listener& listener) {
    abort.abort(fundamentals::AbortReason::ClientShutdown);
    listener->onStarted(request);
    listener->onFinished(request, responseWith(request, HttpStatusCode::NoContent, "content"));
  });
  EventsApi api(abort, sender);
  HttpRequest request = eventRequest();

  const HttpResponse response = api.fetch(request);

  EXPECT_FALSE(response.statusCode.hasValue());
  EXPECT_TRUE(response.content.isEmpty());
}

TEST(EnsureNoContentTest, AcceptsOnly204) {
  HttpResponse noContent;
  noContent.statusCode = HttpStatusCode::NoContent;
  EXPECT_NO_THROW(synchronous_request::ensureNoContent(noContent));

  HttpResponse ok;
  ok.statusCode = HttpStatusCode::Ok;
  ok.content = "{\"accepted\":true}";
  const struct {
    HttpResponse response;
    std::string message;
  } cases[] = {
      {ok,
       "HTTP status is not 204 - No Content. Error content: '{\"accepted\":true}', response code: 200 - OK. "
       "(HTTP 200 - OK)"},
      {HttpResponse(),
       "HTTP status is not 204 - No Content. Error content: '', response code: <NULL>. (HTTP <NULL>)"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.message);
    try {
      synchronous_request::ensureNoContent(testCase.response);
      ADD_FAILURE() << "no error";
    } catch (const synchronous_request::UnexpectedHttpStatus& error) {
      EXPECT_EQ(error.message(), testCase.message);
      EXPECT_EQ(error.status, testCase.response.statusCode);
    }
  }
}

// What ensureNoContent's error shows of the body.
std::string errorContentOf(const HttpResponse& response) {
  try {
    synchronous_request::ensureNoContent(response);
  } catch (const synchronous_request::UnexpectedHttpStatus& error) {
    const std::string message = error.message();
    const std::string before = "Error content: '";
    const auto start = message.find(before);
    const auto end = message.rfind("', response code: ");
    if (start == std::string::npos || end == std::string::npos) return "<unexpected message: " + message + ">";
    return message.substr(start + before.size(), end - start - before.size());
  }
  return "<no error>";
}

TEST(EnsureNoContentTest, TheBodyInTheErrorIsMaskedAndCutShort) {
  const std::string token(64, 't');
  const std::string longJson = "{\"access_token\":\"" + token + "\",\"padding\":\"" + std::string(200000, 'p') + "\"}";
  const std::string maskedStart = "{\"access_token\":\"" + fundamentals::maskForLog(token) + "\",\"padding\":\"";
  std::string cutLongJson = maskedStart;
  cutLongJson.resize(512, 'p');
  cutLongJson += "...";
  const auto check = [&token](const char* name, const char* contentType, const std::string& body,
                             const std::string& expected) {
    SCOPED_TRACE(name);
    HttpResponse response;
    response.statusCode = HttpStatusCode::Ok;
    response.headers.set("Content-Type", contentType);
    response.content = QByteArray::fromStdString(body);

    const std::string shown = errorContentOf(response);

    EXPECT_EQ(shown, expected);
    EXPECT_EQ(shown.find(token), std::string::npos);
  };
  check("a long reply with a token", "application/json", longJson, cutLongJson);
  check("form-encoded", "application/x-www-form-urlencoded", "error=invalid&refresh_token=abcdefghijkl",
        "error=invalid&refresh_token=ab...kl");
  check("exactly 512 bytes", "text/plain", std::string(512, 'e'), std::string(512, 'e'));
  std::string cut513 = std::string(512, 'e');
  cut513 += "...";
  check("513 bytes", "text/plain", std::string(513, 'e'), cut513);
}

}  // namespace
}  // namespace lum::http
