/*
 * Pins which numbers are statuses, what their phrases are, how the format letters behave and how
 * the status is read from a Qt reply. The list of codes is written out here independently of the
 * table and the enum, so a change to either has to be repeated here.
 */
#include "http/values/http_status_code.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/fundamentals/optional_formatter.h"

namespace lum::http {
namespace {

// A reply whose attributes the test sets, as the network stack would.
class FakeReply : public QNetworkReply {
 public:
  // An invalid QVariant leaves the attribute unset, which is how a reply without a status looks.
  // Deriving from QNetworkReply is needed because setAttribute is protected.
  explicit FakeReply(const QVariant& status) {
    if (status.isValid()) setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
  }
  void abort() override {}

 protected:
  // No body is ever read in these tests; -1 tells QIODevice that there is nothing to read.
  qint64 readData(char*, qint64) override { return -1; }
};

// A new status has to be added here as well, otherwise the loop below expects its code to throw.
constexpr std::array kListedCodes{
    100, 101, 102, 103, 200, 201, 202, 203, 204, 205, 206, 207, 208, 226, 300, 301, 302, 303, 304, 305, 307,
    308, 400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410, 411, 412, 413, 414, 415, 416, 417, 418, 421,
    422, 423, 424, 425, 426, 428, 429, 431, 451, 500, 501, 502, 503, 504, 505, 506, 507, 508, 510, 511, 529};

TEST(HttpStatusCodeTest, ExactlyTheListedCodesConvert) {
  // The range takes in a negative number, zero, the gaps between listed codes such as 306, and
  // numbers on both sides of the list.
  for (int code = -1; code < 1000; ++code) {
    const bool listed = std::find(kListedCodes.begin(), kListedCodes.end(), code) != kListedCodes.end();
    if (listed) {
      const HttpStatusCode status = toHttpStatusCode(code);
      EXPECT_EQ(static_cast<int>(status), code);
      EXPECT_FALSE(toString(status).empty()) << code;
    } else {
      EXPECT_THROW((void)toHttpStatusCode(code), std::logic_error) << code;
    }
  }
}

// Some phrases differ from the registered ones, such as "Multi Status" for "Multi-Status" and
// "Multiple Choice" for "Multiple Choices"; correcting the spelling in the table would fail here.
TEST(HttpStatusCodeTest, ReasonPhrasesAreTheClientsOwn) {
  struct Case {
    int code;
    std::string text;
  };
  const std::vector<Case> cases{
      {100, "Continue"},
      {103, "Early Hints"},
      {200, "OK"},
      {203, "Non-authoritative Information"},
      {207, "Multi Status"},
      {226, "IM Used"},
      {300, "Multiple Choice"},
      {308, "Permanent Redirect"},
      {404, "Not Found"},
      {414, "URI Too Long"},
      {418, "I'm A Teapot"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {505, "HTTP Version Not Supported"},
      {511, "Network Authentication Required"},
      {529, "Site Is Overloaded"},
  };
  for (const Case& testCase : cases) EXPECT_EQ(toString(toHttpStatusCode(testCase.code)), testCase.text);
}

TEST(HttpStatusCodeTest, UnlistedCodeNamesItselfInTheError) {
  try {
    (void)toHttpStatusCode(306);
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Failed to covert '306' to an HTTP status code.");
  }
}

TEST(HttpStatusCodeTest, FormatterLetters) {
  const fundamentals::Optional<HttpStatusCode> none;
  const fundamentals::Optional<HttpStatusCode> notFound(HttpStatusCode::NotFound);
  struct Case {
    std::string formatted;
    std::string expected;
  };
  // For an optional, the text between backquotes replaces "<NULL>" when it is empty, and the inner
  // "{:c}" is applied to the value when there is one.
  const std::vector<Case> cases{
      {fmt::format("{}", HttpStatusCode::NotFound), "404 - Not Found"},
      {fmt::format("{:f}", HttpStatusCode::NotFound), "404 - Not Found"},
      {fmt::format("{:c}", HttpStatusCode::NotFound), "404"},
      {fmt::format("{:m}", HttpStatusCode::NotFound), "Not Found"},
      {fmt::format("{}", none), "<NULL>"},
      {fmt::format("{}", notFound), "404 - Not Found"},
      {fmt::format("{:`<null>`{:c}}", none), "<null>"},
      {fmt::format("{:`<null>`{:c}}", notFound), "404"},
  };
  for (const Case& testCase : cases) EXPECT_EQ(testCase.formatted, testCase.expected);
  // The formatter's parse leaves the unknown letter unread, which fmt reports as an error.
  // fmt::runtime moves that check to run time, since a literal format string could be refused
  // while compiling.
  EXPECT_THROW((void)fmt::format(fmt::runtime("{:x}"), HttpStatusCode::Ok), fmt::format_error);
}

TEST(HttpStatusCodeTest, StatusCodeOfReadsTheReplysStatusAttribute) {
  struct Case {
    QVariant attribute;
    fundamentals::Optional<HttpStatusCode> expected;
  };
  const std::vector<Case> cases{
      {QVariant(200), HttpStatusCode::Ok},
      {QVariant(529), HttpStatusCode::SiteIsOverloaded},
      {QVariant(QStringLiteral("404")), HttpStatusCode::NotFound},
      {QVariant(599), {}},
      {QVariant(306), {}},
      {QVariant(QStringLiteral("teapot")), {}},
      {QVariant(), {}},
  };
  for (const Case& testCase : cases) {
    FakeReply reply(testCase.attribute);
    const auto status = statusCodeOf(reply);
    // ASSERT ends the test at a mismatch, so value() below is reached only when both sides hold a
    // status.
    ASSERT_EQ(status.hasValue(), testCase.expected.hasValue()) << testCase.attribute.toString().toStdString();
    if (status.hasValue()) {
      EXPECT_EQ(status.value(), testCase.expected.value());
    }
  }
}

}  // namespace
}  // namespace lum::http
