#include "http/values/http_enums.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "http/values/http_request.h"
#include "http/values/response_listener.h"

namespace lum::http {
namespace {

using ErrorType = ResponseListener::ErrorType;

template <typename Enumeration>
Enumeration outOfRange(int value) {
  return static_cast<Enumeration>(value);
}

TEST(HttpEnumsTest, FormatsEveryValueAsItsText) {
  struct Case {
    std::string formatted;
    std::string expected;
  };
  const std::vector<Case> cases{
      {fmt::format("{}", Scheme::File), "file"},
      {fmt::format("{}", Scheme::Http), "http"},
      {fmt::format("{}", Scheme::Https), "https"},
      {fmt::format("{}", Scheme::Ws), "ws"},
      {fmt::format("{}", Scheme::Wss), "wss"},
      {fmt::format("{}", Scheme::About), "about"},
      {fmt::format("{}", Scheme::LumLauncher), "zodazodezar"},
      {fmt::format("{}", HttpMethod::Unknown), "Unknown"},
      {fmt::format("{}", HttpMethod::Get), "Get"},
      {fmt::format("{}", HttpMethod::Head), "Head"},
      {fmt::format("{}", HttpMethod::Post), "Post"},
      {fmt::format("{}", HttpMethod::Put), "Put"},
      {fmt::format("{}", HttpMethod::Delete), "Delete"},
      {fmt::format("{}", HttpVersion::Http10), "1.0"},
      {fmt::format("{}", HttpVersion::Http11), "1.1"},
      {fmt::format("{}", RequestType::GameDownload), "GameDownload"},
      {fmt::format("{}", RequestType::Normal), "Normal"},
      {fmt::format("{}", HttpRequest::Priority::Low), "Low"},
      {fmt::format("{}", HttpRequest::Priority::Medium), "Medium"},
      {fmt::format("{}", HttpRequest::Priority::High), "High"},
      {fmt::format("{}", HttpRequest::FillResult::NoFiller), "NoFiller"},
      {fmt::format("{}", HttpRequest::FillResult::Success), "Success"},
      {fmt::format("{}", HttpRequest::FillResult::NotAuthorizedError), "NotAuthorizedError"},
      {fmt::format("{}", HttpRequest::FillResult::ServerProblemError), "ServerProblemError"},
      {fmt::format("{}", HttpRequest::FillResult::ConnectionProblemError), "ConnectionProblemError"},
      {fmt::format("{}", HttpRequest::FillResult::RetriesCountReached), "RetriesCountReached"},
      {std::string(toString(TokenState::Invalid)), "Invalid"},
      {std::string(toString(TokenState::NotAvailable)), "NotAvailable"},
      {std::string(toString(TokenState::Valid)), "Valid"},
      {fmt::format("{}", ContentEncoding::Identity), "identity"},
      {fmt::format("{}", ContentEncoding::Gzip), "gzip"},
      {fmt::format("{:n}", ContentEncoding::Deflate), "deflate"},
      {fmt::format("{:f}", ContentEncoding::Deflate), "deflate (2)"},
      {fmt::format("{}", ErrorType::Timeout), "Timeout"},
      {fmt::format("{:n}", ErrorType::Timeout), "Timeout"},
      {fmt::format("{:r}", ErrorType::Timeout), "0"},
      {fmt::format("{:f}", ErrorType::Timeout), "Timeout (0)"},
      {fmt::format("{}", ErrorType::HostNotFound), "HostNotFound"},
      {fmt::format("{}", ErrorType::Other), "Other"},
      {fmt::format("{}", ErrorType::NotAuthorizedError), "NotAuthorizedError"},
      {fmt::format("{}", ErrorType::ServerProblemError), "ServerProblemError"},
      {fmt::format("{}", ErrorType::ConnectionProblemError), "ConnectionProblemError"},
      {fmt::format("{}", ErrorType::RetriesCountReached), "RetriesCountReached"},
      {fmt::format("{:f}", ErrorType::BrokenDueToPauseOrAbort), "BrokenDueToPauseOrAbort (7)"},
  };
  for (const Case& testCase : cases) EXPECT_EQ(testCase.formatted, testCase.expected);
}

TEST(HttpEnumsTest, StringFormattersValidateTheSpecificationButNeverPad) {
  EXPECT_EQ(fmt::format("[{:>10}]", HttpVersion::Http11), "[1.1]");
  EXPECT_EQ(fmt::format("[{:*^9.1s}]", Scheme::Https), "[https]");
  EXPECT_EQ(fmt::format("[{:<8}]", HttpMethod::Post), "[Post]");
  EXPECT_THROW(
      {
        try {
          (void)fmt::format(fmt::runtime("{:d}"), Scheme::Http);
        } catch (const fmt::format_error& error) {
          EXPECT_STREQ(error.what(), "invalid type specifier");
          throw;
        }
      },
      fmt::format_error);
}

TEST(HttpEnumsTest, LetterFormattersRejectUnknownLetters) {
  try {
    (void)fmt::format(fmt::runtime("{:x}"), ErrorType::Timeout);
    ADD_FAILURE() << "no format error";
  } catch (const fmt::format_error& error) {
    EXPECT_STREQ(error.what(), "Unknown enum format specifier");
  }
  EXPECT_THROW((void)fmt::format(fmt::runtime("{:d}"), ContentEncoding::Gzip), fmt::format_error);
}

TEST(HttpEnumsTest, ValuesOutsideTheEnumerationNameTheirTypeInTheError) {
  struct Case {
    std::function<void()> convert;
    std::string expected;
  };
  const std::string prefix = "Unrecognised conversion of the strong enumeration type ";
  const std::vector<Case> cases{
      {[] { (void)toString(outOfRange<Scheme>(7)); },
       prefix + "lum::http::Scheme(7) to its weak type mapping."},
      {[] { (void)toString(outOfRange<HttpMethod>(6)); },
       prefix + "lum::http::HttpMethod(6) to its weak type mapping."},
      {[] { (void)toString(outOfRange<HttpVersion>(2)); },
       prefix + "lum::http::HttpVersion(2) to its weak type mapping."},
      {[] { (void)toString(outOfRange<ContentEncoding>(3)); },
       prefix + "ContentEncoding(3) to its weak type mapping."},
      {[] { (void)toString(outOfRange<RequestType>(-1)); },
       prefix + "lum::http::RequestType(-1) to its weak type mapping."},
      {[] { (void)toString(outOfRange<HttpRequest::Priority>(3)); },
       prefix + "lum::http::HttpRequest::Priority(3) to its weak type mapping."},
      {[] { (void)toString(outOfRange<HttpRequest::FillResult>(6)); },
       prefix + "lum::http::HttpRequest::FillResult(6) to its weak type mapping."},
      {[] { (void)toString(outOfRange<TokenState>(9)); }, prefix + "TokenState(9) to its weak type mapping."},
      {[] { (void)toString(outOfRange<ErrorType>(8)); },
       prefix + "ResponseListener::ErrorType(8) to its weak type mapping."},
      {[] { (void)fmt::format("{}", outOfRange<Scheme>(42)); },
       prefix + "lum::http::Scheme(42) to its weak type mapping."},
  };
  for (const Case& testCase : cases) {
    try {
      testCase.convert();
      ADD_FAILURE() << "no error for: " << testCase.expected;
    } catch (const std::logic_error& error) {
      EXPECT_EQ(error.what(), testCase.expected);
    }
  }
}

}  // namespace
}  // namespace lum::http
