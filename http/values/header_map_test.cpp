#include "http/values/header_map.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <string>
#include <utility>
#include <vector>

#include "http/values/http_message.h"

namespace lum::http {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs pairsOf(const HeaderMap& map) {
  return Pairs(map.begin(), map.end());
}

TEST(HeaderMapTest, KeepsValuesOfOneNameInAdditionOrderAndNamesInCaseInsensitiveOrder) {
  HeaderMap headers;
  headers.add("X-Trace", "1");
  headers.add("Content-Type", "text/plain");
  headers.add("accept", "*/*");
  headers.add("content-type", "application/json");
  headers.add("CONTENT-TYPE", "text/html");

  EXPECT_EQ(pairsOf(headers), (Pairs{{"accept", "*/*"},
                                     {"Content-Type", "text/plain"},
                                     {"content-type", "application/json"},
                                     {"CONTENT-TYPE", "text/html"},
                                     {"X-Trace", "1"}}));
}

TEST(HeaderMapTest, SetReplacesEveryValueOfTheNameWhateverItsCase) {
  HeaderMap headers;
  headers.add("Authorization", "Bearer old");
  headers.add("AUTHORIZATION", "Bearer older");
  headers.add("Accept", "*/*");
  headers.set("authorization", "Bearer new");

  EXPECT_EQ(pairsOf(headers), (Pairs{{"Accept", "*/*"}, {"authorization", "Bearer new"}}));
}

TEST(HeaderMapTest, FindGivesTheFirstValueOfTheNameInAnyCase) {
  HeaderMap headers;
  headers.add("Accept", "*/*");
  headers.add("Retry-After", "120");
  headers.add("retry-after", "60");

  const auto found = headers.find("RETRY-AFTER");
  ASSERT_NE(found, headers.end());
  EXPECT_EQ(found->second, "120");
  EXPECT_EQ(headers.find("Retry"), headers.end());
  EXPECT_EQ(headers.find("Zzz"), headers.end());
  const HeaderMap empty;
  EXPECT_EQ(empty.find("Accept"), empty.end());
}

TEST(HeaderMapTest, NamesFoldTheSameUnderATurkishDefaultLocale) {
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
  // The locale really lowers a dotted-less I differently, or the check below would prove nothing.
  ASSERT_NE(QLocale().toLower(QStringLiteral("I")), QStringLiteral("i"));

  HeaderMap headers;
  headers.add("AUTHORIZATION", "Bearer one");
  headers.set("authorization", "Bearer two");
  QLocale::setDefault(previous);

  EXPECT_EQ(pairsOf(headers), (Pairs{{"authorization", "Bearer two"}}));
}

TEST(HttpMessageTest, ETagValueIsTheFirstETagHeaderInAnyCase) {
  struct Case {
    Pairs headers;
    std::string expected;
  };
  const std::vector<Case> cases{
      {{}, ""},
      {{{"ETag", "\"v1\""}}, "\"v1\""},
      {{{"etag", "\"lower\""}}, "\"lower\""},
      {{{"Content-Type", "text/plain"}, {"ETAG", "W/\"a\""}, {"ETag", "\"b\""}}, "W/\"a\""},
  };
  for (const Case& testCase : cases) {
    HttpMessage message;
    for (const auto& [name, value] : testCase.headers) message.headers.add(name, value);
    EXPECT_EQ(message.eTagValue(), testCase.expected);
  }
}

}  // namespace
}  // namespace lum::http
