#include "http/throttling/internal/endpoint_request_throttler.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fundamentals/optional_formatter.h"
#include "http/throttling/request_throttler_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/registered_channels.h"

namespace lum::http::internals {
namespace {

using namespace throttler_testing;

class EndpointRequestThrottlerTest : public ::testing::Test {
 protected:
  FakeSteadyClock clock;
  FakeSystemClock systemClock;
  EndpointRequestThrottler throttler{clock, [] { return std::chrono::seconds(45); }, systemClock};
  testing::LogCapture capture;
};

struct StatusCase {
  fundamentals::Optional<HttpStatusCode> status;
  bool blocks;
};

void PrintTo(const StatusCase& testCase, std::ostream* out) {
  *out << fmt::format("{}", testCase.status);
}

class EndpointStatusTest : public EndpointRequestThrottlerTest,
                           public ::testing::WithParamInterface<StatusCase> {};

TEST_P(EndpointStatusTest, BlocksTheEndpointOnTooManyRequestsAndServerErrorsOtherThanOverload) {
  const StatusCase& testCase = GetParam();
  const RequestContext failed = answered(requestTo("example.com", "v1/a"), testCase.status);
  throttler.onResponse(failed);

  EXPECT_EQ(throttler.shouldThrottle(requestTo("example.com", "v1/a")), testCase.blocks);
  if (!testCase.blocks) {
    // No state was made for the key: a dequeue has nothing to report on it.
    capture.clear();
    throttler.dequeue();
    EXPECT_TRUE(capture.lines().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Statuses, EndpointStatusTest,
                         ::testing::Values(StatusCase{HttpStatusCode::TooManyRequests, true},
                                           StatusCase{HttpStatusCode::InternalServerError, true},
                                           StatusCase{HttpStatusCode::NotImplemented, true},
                                           StatusCase{HttpStatusCode::ServiceUnavailable, true},
                                           StatusCase{HttpStatusCode::HttpVersionNotSupported, true},
                                           StatusCase{HttpStatusCode::NetworkAuthenticationRequired, true},
                                           StatusCase{HttpStatusCode::SiteIsOverloaded, false},
                                           StatusCase{HttpStatusCode::NotFound, false},
                                           StatusCase{HttpStatusCode::Ok, false},
                                           StatusCase{HttpStatusCode::NoContent, false},
                                           StatusCase{{}, false}));

TEST_F(EndpointRequestThrottlerTest, LogsTheFailuresItLeavesAlone) {
  const RequestContext notFound = answered(requestTo("example.com", "v1/a"), HttpStatusCode::NotFound);
  const RequestContext noStatus = answered(requestTo("example.com", "v1/a"), {});
  throttler.onResponse(notFound);
  throttler.onResponse(noStatus);

  for (const auto& [context, code] : {std::pair{notFound, "404"}, std::pair{noStatus, "<null>"}}) {
    EXPECT_TRUE(
        logged(capture, programLogger(), Poco::Message::PRIO_DEBUG,
               fmt::format("Request [{}] failed with code {}. Nothing to be done by the endpoint request "
                           "throttler.",
                           context.request.id, code)));
  }
}

struct KeyCase {
  const char* name;
  const char* host;
  const char* path;
  const char* query;  // nullptr for none
  bool held;
};

const KeyCase kKeyCases[] = {
    {"SameHostAndPath", "example.com", "v1/a", nullptr, true},
    {"SameHostAndPathOtherQuery", "example.com", "v1/a", "page", true},
    {"SameHostOtherPath", "example.com", "v1/b", nullptr, false},
    {"SameHostLongerPath", "example.com", "v1/a/items", nullptr, false},
    {"OtherHostSamePath", "other.example.com", "v1/a", nullptr, false},
};

class EndpointKeyTest : public EndpointRequestThrottlerTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EndpointKeyTest, KeysByHostAndPath) {
  const KeyCase& testCase = GetParam();
  lum::testing::RegisteredChannels channel({"HttpTraffic"});
  const RequestContext failed = answered(requestTo("example.com", "v1/a"), HttpStatusCode::TooManyRequests);
  throttler.onResponse(failed);
  EXPECT_TRUE(capture.contains(fmt::format(
      "Request [{}] failed with code 429. Further requests to 'example.com/v1/a' will", failed.request.id)));

  RequestContext next = requestTo(testCase.host, testCase.path);
  if (testCase.query != nullptr) next.request.query.add(testCase.query, "2");
  EXPECT_EQ(throttler.shouldThrottle(next), testCase.held);
}

INSTANTIATE_TEST_SUITE_P(Keys, EndpointKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Unblocks the key with a successful control request whose response arrives at the steady clock's time,
// leaving `count` requests held behind it.
std::vector<RequestContext> drainAfterControl(EndpointRequestThrottler& throttler,
                                              FakeSystemClock& systemClock, int count) {
  throttler.onResponse(
      answered(requestTo("example.com", "v1/a"), HttpStatusCode::TooManyRequests, std::string("1")));
  const RequestContext control = requestTo("example.com", "v1/a");
  EXPECT_TRUE(throttler.shouldThrottle(control));
  std::vector<RequestContext> heldBehind;
  for (int i = 0; i < count; ++i) {
    heldBehind.push_back(requestTo("example.com", "v1/a"));
    EXPECT_TRUE(throttler.shouldThrottle(heldBehind.back()));
  }
  systemClock.time += std::chrono::seconds(1);
  EXPECT_EQ(idsOf(throttler.dequeue()), std::vector{control.request.id});
  throttler.onResponse(answered(control, HttpStatusCode::Ok));
  return heldBehind;
}

TEST_F(EndpointRequestThrottlerTest, ReleasesOneRequestPer250MillisecondsSinceTheLastResponse) {
  const std::vector<RequestContext> heldBehind = drainAfterControl(throttler, systemClock, 10);
  const auto responseTime = clock.time;

  // Each call's budget is the whole wait so far, not what is left after earlier releases.
  struct Round {
    std::chrono::milliseconds sinceResponse;
    std::size_t released;
  };
  const Round rounds[] = {{0ms, 0}, {249ms, 0}, {250ms, 1}, {499ms, 1}, {500ms, 2}, {1000ms, 4}, {1300ms, 2}};
  std::size_t next = 0;
  for (const Round& round : rounds) {
    clock.time = responseTime + round.sinceResponse;
    const std::vector<RequestContext> released = throttler.dequeue();
    ASSERT_EQ(released.size(), round.released) << round.sinceResponse.count() << " ms";
    for (const RequestContext& context : released)
      EXPECT_EQ(context.request.id, heldBehind[next++].request.id);
    EXPECT_TRUE(logged(capture, programLogger(), Poco::Message::PRIO_INFORMATION,
                       fmt::format("Dequeued {} ready request(s) for 'example.com/v1/a'.", round.released)));
  }
}

TEST_F(EndpointRequestThrottlerTest, AResponseForTheKeyRestartsThePacing) {
  const std::vector<RequestContext> heldBehind = drainAfterControl(throttler, systemClock, 5);
  clock.time += 250ms;
  const std::vector<RequestContext> first = throttler.dequeue();
  ASSERT_EQ(idsOf(first), std::vector{heldBehind[0].request.id});

  clock.time += 200ms;
  throttler.onResponse(answered(first.front(), HttpStatusCode::Ok));
  clock.time += 249ms;
  EXPECT_TRUE(throttler.dequeue().empty());
  clock.time += 1ms;
  EXPECT_EQ(idsOf(throttler.dequeue()), std::vector{heldBehind[1].request.id});
}

TEST_F(EndpointRequestThrottlerTest, AReleasedRequestPassesAheadOfTheRemainingQueue) {
  const std::vector<RequestContext> heldBehind = drainAfterControl(throttler, systemClock, 3);
  clock.time += 250ms;
  const std::vector<RequestContext> released = throttler.dequeue();
  ASSERT_EQ(released.size(), 1u);
  EXPECT_FALSE(throttler.shouldThrottle(released.front()));
  EXPECT_TRUE(throttler.shouldThrottle(requestTo("example.com", "v1/a")));
}

}  // namespace
}  // namespace lum::http::internals
