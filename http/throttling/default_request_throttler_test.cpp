#include "http/throttling/default_request_throttler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/throttling/request_throttler_test_support.h"

// The aggregate as every sender builds it: the host's overload throttler first, then the endpoints'.
namespace lum::http::internals {
namespace {

using namespace throttler_testing;

class DefaultRequestThrottlerTest : public ::testing::Test {
 protected:
  void answer(const char* path, HttpStatusCode status, fundamentals::Optional<std::string> retryAfter = {}) {
    throttler->onResponse(answered(requestTo("example.com", path), status, std::move(retryAfter)));
  }

  void setWallClock(std::chrono::seconds sinceFailure, std::chrono::nanoseconds offset = {}) {
    systemClock.time = failureSecond + sinceFailure + offset;
  }

  FakeSteadyClock clock;
  FakeSystemClock systemClock;
  const std::chrono::sys_seconds failureSecond = systemClock.wholeSecond();
  std::unique_ptr<RequestThrottler> throttler = createDefaultRequestThrottler(clock, systemClock);
};

TEST_F(DefaultRequestThrottlerTest, TooManyRequestsHoldsOnlyThatEndpoint) {
  answer("v1/a", HttpStatusCode::TooManyRequests, std::string("10"));
  EXPECT_TRUE(throttler->shouldThrottle(requestTo("example.com", "v1/a")));
  EXPECT_FALSE(throttler->shouldThrottle(requestTo("example.com", "v1/b")));
}

TEST_F(DefaultRequestThrottlerTest, OverloadHoldsEveryPathOfTheHost) {
  answer("v1/a", HttpStatusCode::SiteIsOverloaded, std::string("10"));
  EXPECT_TRUE(throttler->shouldThrottle(requestTo("example.com", "v1/a")));
  EXPECT_TRUE(throttler->shouldThrottle(requestTo("example.com", "v1/b")));
  EXPECT_FALSE(throttler->shouldThrottle(requestTo("other.example.com", "v1/b")));
}

TEST_F(DefaultRequestThrottlerTest, WithoutRetryAfterWaitsBetween30And60Seconds) {
  for (const HttpStatusCode status : {HttpStatusCode::TooManyRequests, HttpStatusCode::SiteIsOverloaded}) {
    systemClock.time = FakeSystemClock().time;
    answer("v1/a", status);
    const RequestContext waiting = requestTo("example.com", "v1/a");
    ASSERT_TRUE(throttler->shouldThrottle(waiting));

    setWallClock(std::chrono::seconds(30), -1ns);
    EXPECT_TRUE(throttler->dequeue().empty()) << static_cast<int>(status);
    setWallClock(std::chrono::seconds(60));
    const std::vector<RequestContext> control = throttler->dequeue();
    EXPECT_EQ(idsOf(control), std::vector{waiting.request.id}) << static_cast<int>(status);
    for (const RequestContext& context : control) {
      EXPECT_FALSE(throttler->shouldThrottle(context));
      throttler->onResponse(answered(context, HttpStatusCode::Ok));
    }
    throttler->dequeue();
  }
}

TEST_F(DefaultRequestThrottlerTest, ARequestTheHostReleasesIsStillHeldByItsBlockedEndpoint) {
  answer("v1/a", HttpStatusCode::TooManyRequests, std::string("100"));
  answer("v1/b", HttpStatusCode::SiteIsOverloaded, std::string("10"));
  const RequestContext waiting = requestTo("example.com", "v1/a");
  ASSERT_TRUE(throttler->shouldThrottle(waiting));

  setWallClock(std::chrono::seconds(10));
  const std::vector<RequestContext> fromHost = throttler->dequeue();
  ASSERT_EQ(idsOf(fromHost), std::vector{waiting.request.id});
  EXPECT_TRUE(throttler->shouldThrottle(fromHost.front()));

  setWallClock(std::chrono::seconds(100));
  const std::vector<RequestContext> fromEndpoint = throttler->dequeue();
  ASSERT_EQ(idsOf(fromEndpoint), std::vector{waiting.request.id});
  EXPECT_FALSE(throttler->shouldThrottle(fromEndpoint.front()));
}

TEST_F(DefaultRequestThrottlerTest, AfterAnOverloadTheHeldRequestsGoAtOnce) {
  answer("v1/a", HttpStatusCode::SiteIsOverloaded, std::string("10"));
  std::vector<RequestContext> held;
  for (const char* path : {"v1/a", "v1/b", "v1/c", "v1/d"}) {
    held.push_back(requestTo("example.com", path));
    ASSERT_TRUE(throttler->shouldThrottle(held.back()));
  }
  setWallClock(std::chrono::seconds(10));
  ASSERT_EQ(idsOf(throttler->dequeue()), std::vector{held[0].request.id});
  EXPECT_FALSE(throttler->shouldThrottle(held[0]));
  throttler->onResponse(answered(held[0], HttpStatusCode::Ok));

  const std::vector<RequestContext> released = throttler->dequeue();
  EXPECT_EQ(idsOf(released), (std::vector{held[1].request.id, held[2].request.id, held[3].request.id}));
  for (const RequestContext& context : released) EXPECT_FALSE(throttler->shouldThrottle(context));
}

}  // namespace
}  // namespace lum::http::internals
