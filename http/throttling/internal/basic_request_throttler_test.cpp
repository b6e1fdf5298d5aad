#include "http/throttling/internal/basic_request_throttler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/throttling/internal/endpoint_request_throttler.h"
#include "http/throttling/request_throttler_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/registered_channels.h"

// The key states' life cycle, shown through the endpoint throttler (key "host/path", acts on 429).
namespace lum::http::internals {
namespace {

using namespace throttler_testing;
using Priority = Poco::Message::Priority;

constexpr std::chrono::seconds kGeneratedDelay{45};
const std::string kKey = "example.com/v1/a";

class BasicRequestThrottlerTest : public ::testing::Test {
 protected:
  RequestContext request() const { return requestTo("example.com", "v1/a"); }

  // A reply for the key that blocks it.
  void fail(fundamentals::Optional<std::string> retryAfter = {}) {
    throttler.onResponse(answered(request(), HttpStatusCode::TooManyRequests, std::move(retryAfter)));
  }

  RequestContext held() {
    RequestContext context = request();
    EXPECT_TRUE(throttler.shouldThrottle(context));
    return context;
  }

  // The wall clock at the whole second of the failure plus `delay`.
  void setWallClock(std::chrono::seconds delay, std::chrono::nanoseconds offset = {}) {
    systemClock.time = failureSecond + delay + offset;
  }

  FakeSteadyClock clock;
  FakeSystemClock systemClock;
  const std::chrono::sys_seconds failureSecond = systemClock.wholeSecond();
  int generatorCalls = 0;
  EndpointRequestThrottler throttler{clock,
                                     [this] {
                                       ++generatorCalls;
                                       return kGeneratedDelay;
                                     },
                                     systemClock};
  lum::testing::RegisteredChannels channel{{"HttpTraffic"}};
  testing::LogCapture capture;
};

struct RetryAfterForm {
  const char* name;
  fundamentals::Optional<std::string> header;
  std::chrono::seconds delay;  // from the failure's whole second
  bool generated;
};

const RetryAfterForm kRetryAfterForms[] = {
    {"Missing", {}, kGeneratedDelay, true},
    {"Seconds", std::string("120"), std::chrono::seconds(120), false},
    {"SecondsWithUnit", std::string("120s"), kGeneratedDelay, true},
    {"HttpDate", std::string("Wed, 21 Oct 2015 07:28:00 GMT"), kGeneratedDelay, true},
    {"Empty", std::string(""), kGeneratedDelay, true},
    {"Garbage", std::string("later, please"), kGeneratedDelay, true},
};

class RetryAfterFormTest : public BasicRequestThrottlerTest,
                           public ::testing::WithParamInterface<RetryAfterForm> {};

TEST_P(RetryAfterFormTest, BlocksTheKeyUntilTheWholeSecondPlusTheDelay) {
  const RetryAfterForm& form = GetParam();
  const RequestContext failed = answered(request(), HttpStatusCode::TooManyRequests, form.header);
  throttler.onResponse(failed);

  EXPECT_EQ(generatorCalls, form.generated ? 1 : 0);
  EXPECT_TRUE(logged(
      capture, "HttpTraffic", Priority::PRIO_WARNING,
      fmt::format("Request [{}] failed with code 429. Further requests to '{}' will be throttled "
                  "until at least '{}' (Retry-After header exists={}).",
                  failed.request.id, kKey, logTime(failureSecond + form.delay), form.header.hasValue())));

  const RequestContext waiting = held();
  setWallClock(form.delay, -1ns);
  EXPECT_TRUE(throttler.dequeue().empty());
  setWallClock(form.delay);
  EXPECT_EQ(idsOf(throttler.dequeue()), std::vector{waiting.request.id});
}

INSTANTIATE_TEST_SUITE_P(Forms, RetryAfterFormTest, ::testing::ValuesIn(kRetryAfterForms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BasicRequestThrottlerTest, ARetryAfterInThePastHoldsOnlyBehindQueuedRequests) {
  fail(std::string("-5"));
  EXPECT_EQ(generatorCalls, 0);
  EXPECT_FALSE(throttler.shouldThrottle(request()));
}

// Beyond the system clock's range (about 292 years either side of 1970), with and without 64-bit overflow.
TEST_F(BasicRequestThrottlerTest, AHugeRetryAfterBlocksWithoutWrappingIntoThePast) {
  for (const char* value : {"100000000000", "9223372036854775807"}) {
    fail(std::string(value));
    ASSERT_TRUE(throttler.shouldThrottle(request())) << value;
    // The latest instant the clock can show, in any time zone.
    EXPECT_TRUE(capture.contains("will be throttled until at least '2262-04-1")) << value;
    systemClock.time = std::chrono::sys_days{std::chrono::year{2262} / 1 / 1};
    EXPECT_TRUE(throttler.dequeue().empty()) << value;
    EXPECT_TRUE(throttler.shouldThrottle(request())) << value;
    systemClock.time = FakeSystemClock().time;
  }
}

TEST_F(BasicRequestThrottlerTest, AHugeNegativeRetryAfterIsAnInstantInThePast) {
  for (const char* value : {"-100000000000", "-9223372036854775808"}) {
    fail(std::string(value));
    EXPECT_TRUE(capture.contains("will be throttled until at least '1677-09-2")) << value;
    EXPECT_FALSE(throttler.shouldThrottle(request())) << value;
  }
}

TEST_F(BasicRequestThrottlerTest, HeldRequestsKeepTheirOrderAndAreLogged) {
  fail(std::string("10"));
  const RequestContext first = held();
  const RequestContext second = held();
  const std::string until = logTime(failureSecond + std::chrono::seconds(10));
  EXPECT_TRUE(
      logged(capture, "HttpTraffic", Priority::PRIO_INFORMATION,
             fmt::format("Throttling request [{}] for '{}': retry after={}, queue size=0, waiting for "
                         "control request=false",
                         first.request.id, kKey, until)));
  EXPECT_TRUE(
      logged(capture, "HttpTraffic", Priority::PRIO_INFORMATION,
             fmt::format("Throttling request [{}] for '{}': retry after={}, queue size=1, waiting for "
                         "control request=false",
                         second.request.id, kKey, until)));

  EXPECT_TRUE(throttler.dequeue().empty());
  EXPECT_TRUE(logged(capture, programLogger(), Priority::PRIO_TRACE,
                     fmt::format("Skipping dequeuing requests for '{}': retry after={}, waiting for control "
                                 "request=false",
                                 kKey, until)));

  setWallClock(std::chrono::seconds(10));
  EXPECT_EQ(idsOf(throttler.dequeue()), std::vector{first.request.id});
  EXPECT_TRUE(logged(capture, programLogger(), Priority::PRIO_INFORMATION,
                     fmt::format("Dequeuing a control request [{}] for '{}' after being throttled.",
                                 first.request.id, kKey)));
}

TEST_F(BasicRequestThrottlerTest, ReleasingAllGivesUpEveryHeldRequestInOrder) {
  fail(std::string("10"));
  const RequestContext first = held();
  const RequestContext second = held();

  EXPECT_EQ(idsOf(throttler.releaseAll()), (std::vector{first.request.id, second.request.id}));

  setWallClock(std::chrono::seconds(10));
  EXPECT_TRUE(throttler.dequeue().empty());
  EXPECT_TRUE(throttler.releaseAll().empty());
}

TEST_F(BasicRequestThrottlerTest, ProbesWithOneControlRequestAtATime) {
  fail(std::string("10"));
  const RequestContext control = held();
  const RequestContext next = held();
  setWallClock(std::chrono::seconds(10));

  ASSERT_EQ(idsOf(throttler.dequeue()), std::vector{control.request.id});
  capture.clear();
  for (int round = 0; round < 3; ++round) EXPECT_TRUE(throttler.dequeue().empty());
  EXPECT_TRUE(logged(capture, programLogger(), Priority::PRIO_TRACE,
                     fmt::format("Skipping dequeuing requests for '{}': retry after={}, waiting for control "
                                 "request=true",
                                 kKey, logTime(failureSecond + std::chrono::seconds(10)))));

  // The control request passes when it comes back, although others are still held; newcomers queue up.
  EXPECT_FALSE(throttler.shouldThrottle(control));
  const RequestContext newcomer = held();

  // A failure the endpoint throttler does not act on leaves the retry-after passed: the next probe goes.
  throttler.onResponse(answered(control, HttpStatusCode::NotFound));
  EXPECT_EQ(idsOf(throttler.dequeue()), std::vector{next.request.id});

  // A success ends the throttling; the rest drain at the pace of the throttler.
  throttler.onResponse(answered(next, HttpStatusCode::Ok));
  EXPECT_TRUE(logged(capture, programLogger(), Priority::PRIO_TRACE,
                     fmt::format("Received a successful response [{}] for '{}'. Resetting retry after.",
                                 next.request.id, kKey)));
  const RequestContext draining = held();
  EXPECT_TRUE(
      logged(capture, "HttpTraffic", Priority::PRIO_INFORMATION,
             fmt::format("Throttling request [{}] for '{}': retry after=null, queue size=1, waiting for "
                         "control request=false",
                         draining.request.id, kKey)));
  clock.time += 500ms;
  EXPECT_EQ(idsOf(throttler.dequeue()), (std::vector{newcomer.request.id, draining.request.id}));
  EXPECT_TRUE(logged(capture, programLogger(), Priority::PRIO_INFORMATION,
                     fmt::format("Dequeued 2 ready request(s) for '{}'.", kKey)));
}

TEST_F(BasicRequestThrottlerTest, AFailedControlRequestBlocksTheKeyAgain) {
  fail(std::string("10"));
  const RequestContext control = held();
  const RequestContext next = held();
  setWallClock(std::chrono::seconds(10));
  ASSERT_EQ(idsOf(throttler.dequeue()), std::vector{control.request.id});

  throttler.onResponse(answered(control, HttpStatusCode::ServiceUnavailable, std::string("20")));
  setWallClock(std::chrono::seconds(29));
  EXPECT_TRUE(throttler.dequeue().empty());
  setWallClock(std::chrono::seconds(30));
  EXPECT_EQ(idsOf(throttler.dequeue()), std::vector{next.request.id});
}

TEST_F(BasicRequestThrottlerTest, ANewFailureVoidsEarlierReleases) {
  fail(std::string("10"));
  const RequestContext control = held();
  const RequestContext next = held();
  setWallClock(std::chrono::seconds(10));
  ASSERT_EQ(idsOf(throttler.dequeue()), std::vector{control.request.id});

  // Another request that was already out fails before the control request comes back.
  fail(std::string("10"));
  EXPECT_TRUE(throttler.shouldThrottle(control));

  setWallClock(std::chrono::seconds(20));
  EXPECT_EQ(idsOf(throttler.dequeue()), std::vector{next.request.id});
  throttler.onResponse(answered(next, HttpStatusCode::Ok));
  clock.time += 250ms;
  EXPECT_EQ(idsOf(throttler.dequeue()), std::vector{control.request.id});
}

TEST_F(BasicRequestThrottlerTest, AKeyWhoseLastHeldRequestWentOutIsForgottenOnceItsRetryAfterHasPassed) {
  fail(std::string("10"));
  setWallClock(std::chrono::seconds(9));
  capture.clear();
  EXPECT_TRUE(throttler.dequeue().empty());
  EXPECT_TRUE(logged(capture, programLogger(), Priority::PRIO_TRACE,
                     fmt::format("Skipping dequeuing requests for '{}': retry after={}, waiting for control "
                                 "request=false",
                                 kKey, logTime(failureSecond + std::chrono::seconds(10)))));
  EXPECT_TRUE(throttler.shouldThrottle(request())) << "still blocked";
  EXPECT_EQ(throttler.dequeue().size(), 0u);

  setWallClock(std::chrono::seconds(10));
  capture.clear();
  EXPECT_EQ(throttler.dequeue().size(), 1u) << "the held request goes as the control request";
  EXPECT_FALSE(throttler.shouldThrottle(request()));
  throttler.dequeue();
  capture.clear();
  for (int round = 0; round < 2; ++round) EXPECT_TRUE(throttler.dequeue().empty());
  EXPECT_TRUE(capture.lines().empty()) << capture.lines().front().text;

  // Forgotten, the key starts afresh: its next failure blocks it again.
  fail(std::string("10"));
  EXPECT_TRUE(throttler.shouldThrottle(request()));
}

TEST_F(BasicRequestThrottlerTest, AnExpiredKeyWithoutHeldRequestsIsDroppedInTheNextDequeue) {
  fail(std::string("10"));
  setWallClock(std::chrono::seconds(10));
  EXPECT_FALSE(throttler.shouldThrottle(request()));
  capture.clear();
  EXPECT_TRUE(throttler.dequeue().empty());
  EXPECT_TRUE(logged(capture, programLogger(), Priority::PRIO_TRACE,
                     fmt::format("Skipping dequeuing requests for '{}', because there are none.", kKey)));
  capture.clear();
  EXPECT_TRUE(throttler.dequeue().empty());
  EXPECT_TRUE(capture.lines().empty()) << capture.lines().front().text;
}

TEST_F(BasicRequestThrottlerTest, ADrainedKeyIsForgotten) {
  fail(std::string("10"));
  const RequestContext control = held();
  const RequestContext next = held();
  setWallClock(std::chrono::seconds(10));
  ASSERT_EQ(idsOf(throttler.dequeue()), std::vector{control.request.id});
  throttler.onResponse(answered(control, HttpStatusCode::Ok));

  EXPECT_TRUE(throttler.dequeue().empty());
  EXPECT_TRUE(logged(capture, programLogger(), Priority::PRIO_INFORMATION,
                     fmt::format("Dequeued 0 ready request(s) for '{}'.", kKey)));
  clock.time += 250ms;
  EXPECT_EQ(idsOf(throttler.dequeue()), std::vector{next.request.id});
  capture.clear();
  throttler.dequeue();
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(BasicRequestThrottlerTest, ASuccessWithoutStateChangesNothing) {
  throttler.onResponse(answered(request(), HttpStatusCode::Ok));
  EXPECT_FALSE(throttler.shouldThrottle(request()));
  EXPECT_TRUE(throttler.dequeue().empty());
  EXPECT_TRUE(capture.lines().empty());
}

TEST(BasicRequestThrottlerConstructionTest, RefusesAnEmptyGenerator) {
  FakeSteadyClock clock;
  EXPECT_THROW(EndpointRequestThrottler(clock, RetryAfterGenerator()), std::invalid_argument);
}

}  // namespace
}  // namespace lum::http::internals
