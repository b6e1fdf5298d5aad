#include "telemetry/metrics/event_request.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "http/clients/threaded_client_test_support.h"
#include "http/values/uri_error.h"

namespace lum::metrics {
namespace {

using http::HttpRequest;

// The collector that the test build configures for production, the environment of empty settings.
constexpr char kCollectorHost[] = "collector.test";
constexpr std::uint16_t kCollectorPort = 8443;
constexpr char kClientId[] = "12345678901234567";

class EventRequestTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { http::testing::useEmptyClientSettings(); }
};

Poco::JSON::Object campaignObject() {
  Poco::JSON::Object campaign;
  campaign.set("name", "spring");
  return campaign;
}

Poco::JSON::Object gameData() {
  Poco::JSON::Object data;
  setGameId(data, "1234");
  return data;
}

TEST_F(EventRequestTest, TheEventBodyIsCompactWithItsMembersInNameOrder) {
  const EventFields fields =
      makeEventFields("launcher_skipped", "2025-06-25T21:08:18Z", "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9");
  // Members in name order: "data", "date", "meta", "type", "uuid".
  const auto body = [](std::string_view data, std::string_view meta) {
    return fmt::format(
        R"({{{}"date":"2025-06-25T21:08:18Z",{}"type":"launcher_skipped",)"
        R"("uuid":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9"}})",
        data, meta);
  };
  const std::string_view data = R"("data":{"game_id":"1234"},)";
  const struct {
    const char* name;
    fundamentals::Optional<Poco::JSON::Object> data;
    fundamentals::Optional<EventFields> meta;
    fundamentals::Optional<Poco::JSON::Object> campaign;
    std::string body;
  } cases[] = {
      {"FieldsOnly", {}, {}, {}, body("", "")},
      {"WithData", gameData(), {}, {}, body(data, "")},
      {"WithMetaPairs", {}, EventFields{{"source", "store"}}, {}, body("", R"("meta":{"source":"store"},)")},
      {"WithCampaignOnly", {}, {}, campaignObject(), body("", R"("meta":{"campaign":{"name":"spring"}},)")},
      {"WithEverything", gameData(), EventFields{{"source", "store"}}, campaignObject(),
       body(data, R"("meta":{"campaign":{"name":"spring"},"source":"store"},)")},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const HttpRequest request =
        buildEventRequest(kClientId, HttpRequest::AuthenticationMode::None, std::chrono::seconds(15), fields,
                          {}, testCase.data, testCase.meta, testCase.campaign);
    EXPECT_EQ(request.content.toStdString(), testCase.body);
  }
}

TEST_F(EventRequestTest, TheRequestIsAHighPriorityJsonPostToTheClientsEventsOfTheCollector) {
  http::HeaderMap extra;
  extra.add("X-Extra", "1");
  const HttpRequest request = makeEventRequest(kClientId, HttpRequest::AuthenticationMode::Header,
                                               std::chrono::seconds(7), extra, Poco::JSON::Object());

  EXPECT_EQ(request.authenticationMode, HttpRequest::AuthenticationMode::Header);
  EXPECT_EQ(request.priority, HttpRequest::Priority::High);
  EXPECT_EQ(
      std::vector<http::HeaderMap::value_type>(request.headers.begin(), request.headers.end()),
      (std::vector<http::HeaderMap::value_type>{{"Content-Type", "application/json"}, {"X-Extra", "1"}}));
  EXPECT_EQ(request.content.toStdString(), "{}");
  EXPECT_EQ(request.url.scheme, http::Scheme::Https);
  EXPECT_EQ(request.url.host, kCollectorHost);
  EXPECT_EQ(request.url.port, fundamentals::Optional<std::uint16_t>(kCollectorPort));
  EXPECT_EQ(request.method, http::HttpMethod::Post);
  EXPECT_EQ(request.path.toStdString(), "clients/12345678901234567/events");
  EXPECT_EQ(request.timeout, 7);
  EXPECT_EQ(request.version, http::HttpVersion::Http11);
  // The rest as any request has it.
  EXPECT_FALSE(request.useETags);
  EXPECT_TRUE(request.query.empty());
  EXPECT_EQ(request.requestType, http::RequestType::Normal);
  EXPECT_EQ(request.acceptedEncodings, 3u);
  EXPECT_FALSE(request.filler.hasValue());
}

TEST(CollectorUrlTest, TheConfiguredHostMayNameAPortAndIsOtherwiseServedOn443) {
  const struct {
    const char* host;
    const char* expectedHost;
    std::uint16_t port;
  } cases[] = {
      {"metrics.collector.example", "metrics.collector.example", 443},
      {"127.0.0.1:47443", "127.0.0.1", 47443},
      {"collector.test:8443", "collector.test", 8443},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.host);
    const http::Url url = internals::collectorUrl(testCase.host);
    EXPECT_EQ(url.scheme, http::Scheme::Https);
    EXPECT_EQ(url.host, testCase.expectedHost);
    EXPECT_EQ(url.port, fundamentals::Optional<std::uint16_t>(testCase.port));
  }
}

TEST(CollectorUrlTest, AnUnconfiguredOrMalformedHostIsAUrlError) {
  for (const char* host : {"", "collector.test:port", "two words"}) {
    SCOPED_TRACE(host);
    EXPECT_THROW(internals::collectorUrl(host), http::UriError);
  }
}

}  // namespace
}  // namespace lum::metrics
