#include "http/transport/internal/listener_error_type.h"

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"

namespace lum::http::internals {
namespace {

using ErrorType = ResponseListener::ErrorType;

struct Mapping {
  QNetworkReply::NetworkError error;
  ErrorType whileRunning;
  ErrorType afterStop;
};

constexpr Mapping kMappings[] = {
    {QNetworkReply::ConnectionRefusedError, ErrorType::ServerProblemError, ErrorType::ServerProblemError},
    {QNetworkReply::RemoteHostClosedError, ErrorType::BrokenDueToPauseOrAbort, ErrorType::Other},
    {QNetworkReply::HostNotFoundError, ErrorType::HostNotFound, ErrorType::HostNotFound},
    {QNetworkReply::TimeoutError, ErrorType::Timeout, ErrorType::Timeout},
    {QNetworkReply::OperationCanceledError, ErrorType::BrokenDueToPauseOrAbort,
     ErrorType::BrokenDueToPauseOrAbort},
    {QNetworkReply::SslHandshakeFailedError, ErrorType::ServerProblemError, ErrorType::ServerProblemError},
    {QNetworkReply::TemporaryNetworkFailureError, ErrorType::ConnectionProblemError,
     ErrorType::ConnectionProblemError},
    {QNetworkReply::NetworkSessionFailedError, ErrorType::BrokenDueToPauseOrAbort,
     ErrorType::ConnectionProblemError},
    {QNetworkReply::BackgroundRequestNotAllowedError, ErrorType::Other, ErrorType::Other},
    {QNetworkReply::TooManyRedirectsError, ErrorType::Other, ErrorType::Other},
    {QNetworkReply::InsecureRedirectError, ErrorType::Other, ErrorType::Other},
    {QNetworkReply::UnknownNetworkError, ErrorType::Other, ErrorType::Other},
};

TEST(ListenerErrorTypeTest, MapsEveryListedErrorWhileRunningAndAfterStop) {
  testing::LogCapture capture;
  for (const Mapping& mapping : kMappings) {
    EXPECT_EQ(determineListenerErrorType(mapping.error, true), mapping.whileRunning) << mapping.error;
    EXPECT_EQ(determineListenerErrorType(mapping.error, false), mapping.afterStop) << mapping.error;
  }
  EXPECT_EQ(capture.count("Failed to find the mapping"), 0u);
}

TEST(ListenerErrorTypeTest, AnUnlistedErrorIsOtherAfterACriticalLine) {
  for (const auto error : {QNetworkReply::ProxyAuthenticationRequiredError, QNetworkReply::UnknownProxyError,
                           QNetworkReply::NoError}) {
    testing::LogCapture capture;
    EXPECT_EQ(determineListenerErrorType(error, true), ErrorType::Other);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, Poco::Message::PRIO_CRITICAL);
    EXPECT_NE(lines[0].text.find("Failed to find the mapping of a Qt error number " +
                                 std::to_string(static_cast<int>(error)) + " to a response error type."),
              std::string::npos)
        << lines[0].text;
  }
}

}  // namespace
}  // namespace lum::http::internals
