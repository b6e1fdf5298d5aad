#include "http/values/url.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QUrl>
#include <string>
#include <utility>
#include <vector>

#include "http/values/uri_error.h"
#include "tests/support/log_capture.h"

namespace lum::http {
namespace {

using Port = fundamentals::Optional<std::uint16_t>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

Url makeUrl(Scheme scheme, std::string host, Port port) {
  Url url;
  url.scheme = scheme;
  url.host = std::move(host);
  url.port = port;
  return url;
}

TEST(UrlTest, WritesThePortOnlyWhenItDiffersFromTheSchemesDefault) {
  struct Case {
    Url url;
    std::string expected;
  };
  const std::vector<Case> cases{
      {Url(), "http://"},
      {makeUrl(Scheme::Https, "example.com", std::uint16_t{443}), "https://example.com"},
      {makeUrl(Scheme::Https, "example.com", std::uint16_t{8443}), "https://example.com:8443"},
      {makeUrl(Scheme::Http, "example.com", Port()), "http://example.com"},
      {makeUrl(Scheme::Http, "example.com", std::uint16_t{443}), "http://example.com:443"},
      {makeUrl(Scheme::Wss, "127.0.0.1", std::uint16_t{443}), "wss://127.0.0.1"},
      {makeUrl(Scheme::Ws, "127.0.0.1", std::uint16_t{0}), "ws://127.0.0.1:0"},
      {makeUrl(Scheme::File, "", Port()), "file://"},
      {makeUrl(Scheme::LumLauncher, "store", Port()), "zodazodezar://store"},
  };
  for (const Case& testCase : cases) EXPECT_EQ(fmt::format("{}", testCase.url), testCase.expected);
  EXPECT_EQ(fmt::format("[{:>30}]", makeUrl(Scheme::Https, "a.b", Port())), "[https://a.b]");
}

TEST(UrlTest, APortWithASchemeWithoutDefaultPortFailsTheFormatting) {
  try {
    (void)fmt::format("{}", makeUrl(Scheme::About, "blank", std::uint16_t{80}));
    ADD_FAILURE() << "no error";
  } catch (const UriError& error) {
    EXPECT_EQ(error.uri, "about");
    EXPECT_EQ(error.message(),
              "There is an error within the URI(about). The scheme does not support various ports.");
  }
}

TEST(UrlTest, SchemeFromStringIgnoresCaseAndRejectsOthers) {
  const std::vector<std::pair<std::string, Scheme>> known{
      {"http", Scheme::Http},
      {"HTTPS", Scheme::Https},
      {"File", Scheme::File},
      {"ws", Scheme::Ws},
      {"WsS", Scheme::Wss},
      {"about", Scheme::About},
      {"ZodaZodezar", Scheme::LumLauncher},
  };
  for (const auto& [text, scheme] : known) EXPECT_EQ(schemeFromString(text), scheme) << text;
  for (const std::string text : {"ftp", "", "https:", "lumlauncher"}) {
    try {
      (void)schemeFromString(text);
      ADD_FAILURE() << "no error for " << text;
    } catch (const UriError& error) {
      EXPECT_EQ(error.uri, text);
      EXPECT_EQ(error.message(),
                fmt::format("There is an error within the URI({}). Failed to determine the correct "
                            "service endpoint scheme.",
                            text));
    }
  }
}

TEST(UrlTest, DefaultPorts) {
  EXPECT_EQ(defaultPortForScheme(Scheme::Http), 80);
  EXPECT_EQ(defaultPortForScheme(Scheme::Ws), 80);
  EXPECT_EQ(defaultPortForScheme(Scheme::Https), 443);
  EXPECT_EQ(defaultPortForScheme(Scheme::Wss), 443);
  for (const Scheme scheme : {Scheme::File, Scheme::About, Scheme::LumLauncher}) {
    EXPECT_THROW((void)defaultPortForScheme(scheme), UriError);
  }
}

TEST(UrlTest, ParseUrlTakesAUrlApart) {
  struct Case {
    QString text;
    Scheme scheme;
    std::string host;
    Port port;
    QString path;
    Pairs query;
  };
  const std::vector<Case> cases{
      {"https://example.com/v1/events", Scheme::Https, "example.com", std::uint16_t{443}, "v1/events", {}},
      {"HTTPS://Example.com:8443/", Scheme::Https, "example.com", std::uint16_t{8443}, "", {}},
      {"http://127.0.0.1", Scheme::Http, "127.0.0.1", std::uint16_t{80}, "", {}},
      {"ws://host:81/a%20b?x=1&token=abc%26d&flag",
       Scheme::Ws,
       "host",
       std::uint16_t{81},
       "a%20b",
       {{"flag", ""}, {"token", "abc%26d"}, {"x", "1"}}},
      {"file:///tmp/some%20file.txt", Scheme::File, "", Port(), "tmp/some%20file.txt", {}},
      {"zodazodezar://store/open?id=5", Scheme::LumLauncher, "store", Port(), "open", {{"id", "5"}}},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.text.toStdString());
    const ParsedUrl parsed = parseUrl(QUrl(testCase.text));
    EXPECT_EQ(parsed.url.scheme, testCase.scheme);
    EXPECT_EQ(parsed.url.host, testCase.host);
    ASSERT_EQ(parsed.url.port.hasValue(), testCase.port.hasValue());
    if (parsed.url.port.hasValue()) {
      EXPECT_EQ(parsed.url.port.value(), testCase.port.value());
    }
    EXPECT_EQ(parsed.path, testCase.path);
    EXPECT_EQ(Pairs(parsed.query.begin(), parsed.query.end()), testCase.query);
  }
}

TEST(UrlTest, ParseUrlOfASchemeWithoutDefaultPortWarnsAndKeepsAnExplicitPort) {
  testing::LogCapture capture;
  const ParsedUrl withoutPort = parseUrl(QUrl("about://host/x"));
  EXPECT_FALSE(withoutPort.url.port.hasValue());
  const ParsedUrl withPort = parseUrl(QUrl("about://host:99/x"));
  ASSERT_TRUE(withPort.url.port.hasValue());
  EXPECT_EQ(withPort.url.port.value(), 99);
  EXPECT_EQ(capture.count("No default port found for scheme 'about'."), 2u);
}

TEST(UrlTest, ParseUrlErrors) {
  struct Case {
    QUrl url;
    std::string uri;
    std::string reason;
  };
  const std::vector<Case> cases{
      {QUrl("http://[::1"), "", "Failed to identify the string as a URL."},
      {QUrl("about:blank"), "about:blank", "URL is missing the domain"},
      {QUrl("https:///path"), "https:///path", "URL is missing the domain"},
      {QUrl("ftp://example.com/file"), "ftp", "Failed to determine the correct service endpoint scheme."},
  };
  for (const Case& testCase : cases) {
    try {
      (void)parseUrl(testCase.url);
      ADD_FAILURE() << "no error for " << testCase.reason;
    } catch (const UriError& error) {
      EXPECT_EQ(error.uri, testCase.uri);
      EXPECT_EQ(error.message(),
                fmt::format("There is an error within the URI({}). {}", testCase.uri, testCase.reason));
    }
  }
}

TEST(UrlTest, ParsedUrlFormsMaskOnlySensitiveQueryValues) {
  const ParsedUrl parsed = parseUrl(QUrl("https://example.com:444/a/b?page=2&TOKEN=abcdefghijkl"));
  EXPECT_EQ(fmt::format("{}", parsed), "https://example.com:444/a/b?page=2&TOKEN=abcdefghijkl");
  EXPECT_EQ(fmt::format("{:o}", parsed), "https://example.com:444/a/b?page=2&TOKEN=ab...kl");
}

}  // namespace
}  // namespace lum::http
