#include "http/transport/internal/reply_handlers.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/strings/mask_for_log.h"
#include "http/transport/request_queue_processor_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/registered_channels.h"

namespace lum::http::internals {
namespace {

class ReplyHandlersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::useTestClientSettings(); }

  static RequestContext makeContext() {
    HttpRequest request(HttpRequest::AuthenticationMode::None, HttpRequest::Priority::Medium);
    request.method = HttpMethod::Get;
    request.url = Url{Scheme::Https, "example.com", std::uint16_t{443}};
    request.path = "v1/items";
    request.query.add("token", "first-secret-value");
    return RequestContext(request, nullptr);
  }

  const RequestContext context_ = makeContext();
  lum::testing::RegisteredChannels channel_{{"HttpTraffic"}};
  testing::LogCapture capture_;
};

TEST_F(ReplyHandlersTest, AnErrorIsLoggedWithTheMaskedUrlAndItsDetailsOnTheTrafficChannel) {
  logReplyError(context_, QNetworkReply::HostNotFoundError, "Host example.com not found",
                QUrl(QString::fromStdString(context_.url)), "Normal");

  const std::string id = std::to_string(context_.request.id);
  EXPECT_EQ(capture_.count("Request URL 'https://example.com/v1/items?token=" +
                           fundamentals::maskForLog("first-secret-value") + "', reply ID " + id +
                           " had an error, Qt error code 3 in the 'Normal' processor."),
            1u);
  EXPECT_EQ(capture_.count("first-secret-value"), 0u);
  EXPECT_EQ(capture_.count("Additional details about error code from reply with ID " + id +
                           ": Host example.com not found"),
            1u);
}

TEST_F(ReplyHandlersTest, TheErrorTextQuotesTheMaskedUrlInsteadOfTheRepliesOwn) {
  const QUrl replyUrl(QString::fromStdString(context_.url));
  ASSERT_EQ(replyUrl.toString().toStdString(), "https://example.com/v1/items?token=first-secret-value");
  // As the network layer words an HTTP error.
  const QString details = "Error transferring " + replyUrl.toString() + " - server replied: Not Found";

  logReplyError(context_, QNetworkReply::ContentNotFoundError, details, replyUrl, "Normal");

  EXPECT_EQ(capture_.count("Additional details about error code from reply with ID " +
                           std::to_string(context_.request.id) + ": Error transferring " +
                           context_.maskedUrl + " - server replied: Not Found"),
            1u);
  EXPECT_EQ(capture_.count("first-secret-value"), 0u);
}

TEST_F(ReplyHandlersTest, SslErrorsAreLoggedByCodeAndWithTheirTexts) {
  const QSslError selfSigned(QSslError::SelfSignedCertificate);
  const QSslError mismatch(QSslError::HostNameMismatch);

  logSslErrors(context_, {selfSigned, mismatch}, "Game Download");

  const std::string id = std::to_string(context_.request.id);
  EXPECT_EQ(
      capture_.count("Reply ID " + id +
                     " had an SSL error, Qt SSL error codes '9', '22' in the 'Game Download' processor."),
      1u);
  EXPECT_EQ(capture_.count("Additional details about SSL error codes from reply with ID " + id + ": 9 (" +
                           selfSigned.errorString().toStdString() + ")', '22 (" +
                           mismatch.errorString().toStdString() + ")"),
            1u);
}

TEST_F(ReplyHandlersTest, ARedirectMovesTheUrlTextsButNotTheETagHash) {
  RequestContext context = context_;

  followRedirect(context, QUrl("https://cdn.example.org:8443/moved/here?token=second-secret&page=2"),
                 "Normal");

  EXPECT_EQ(context.url, "https://cdn.example.org:8443/moved/here?page=2&token=second-secret");
  const std::string masked =
      "https://cdn.example.org:8443/moved/here?page=2&token=" + fundamentals::maskForLog("second-secret");
  EXPECT_EQ(context.maskedUrl, masked);
  EXPECT_EQ(context.request.url.host, "cdn.example.org");
  EXPECT_EQ(context.request.path, "moved/here");
  ASSERT_TRUE(context.eTag.hasValue());
  EXPECT_EQ(context.eTag.value().requestUrlHash, context_.eTag.value().requestUrlHash);
  EXPECT_EQ(capture_.count("Reply ID " + std::to_string(context.request.id) + " is redirected to new url '" +
                           masked + "' in the 'Normal' processor."),
            1u);
  EXPECT_EQ(capture_.count("second-secret"), 0u);
}

TEST_F(ReplyHandlersTest, ARedirectThatCannotBeTakenApartLeavesTheContextAsItWas) {
  for (const char* target : {"ftp://files.example.org/file?token=third-secret", "/relative/path"}) {
    SCOPED_TRACE(target);
    RequestContext context = context_;
    capture_.clear();

    followRedirect(context, QUrl(target), "Normal");

    EXPECT_EQ(context.url, context_.url);
    EXPECT_EQ(context.maskedUrl, context_.maskedUrl);
    EXPECT_EQ(capture_.count(
                  "is redirected to a URL that cannot be taken apart in the 'Normal' processor; it keeps '" +
                  context_.maskedUrl + "'."),
              1u);
    EXPECT_EQ(capture_.count("third-secret"), 0u);
  }
}

}  // namespace
}  // namespace lum::http::internals
