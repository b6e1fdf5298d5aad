#include "http/throttling/internal/service_overload_request_throttler.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fundamentals/optional_formatter.h"
#include "http/throttling/request_throttler_test_support.h"
#include "tests/support/log_capture.h"

namespace lum::http::internals {
namespace {

using namespace throttler_testing;

class ServiceOverloadRequestThrottlerTest : public ::testing::Test {
 protected:
  // Blocks example.com for ten seconds.
  void overload() {
    throttler.onResponse(
        answered(requestTo("example.com", "v1/a"), HttpStatusCode::SiteIsOverloaded, std::string("10")));
  }

  FakeSteadyClock clock;
  FakeSystemClock systemClock;
  ServiceOverloadRequestThrottler throttler{clock, [] { return std::chrono::seconds(45); }, systemClock};
  testing::LogCapture capture;
};

struct StatusCase {
  fundamentals::Optional<HttpStatusCode> status;
  bool blocks;
  const char* loggedCode;  // the code in the "nothing to be done" line, nullptr when nothing is logged
};

void PrintTo(const StatusCase& testCase, std::ostream* out) {
  *out << fmt::format("{}", testCase.status);
}

class ServiceOverloadStatusTest : public ServiceOverloadRequestThrottlerTest,
                                  public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ServiceOverloadStatusTest, BlocksTheHostOnlyOnOverload) {
  const StatusCase& testCase = GetParam();
  const RequestContext failed = answered(requestTo("example.com", "v1/a"), testCase.status);
  throttler.onResponse(failed);

  if (testCase.loggedCode != nullptr) {
    EXPECT_TRUE(
        logged(capture, programLogger(), Poco::Message::PRIO_TRACE,
               fmt::format("Request [{}] failed with code {}. Nothing to be done by the service overload "
                           "request throttler.",
                           failed.request.id, testCase.loggedCode)));
  } else {
    EXPECT_TRUE(capture.lines().empty());
  }
  EXPECT_EQ(throttler.shouldThrottle(requestTo("example.com", "v1/a")), testCase.blocks);
  if (!testCase.blocks) {
    // No state was made for the host: a dequeue has nothing to report on it.
    capture.clear();
    throttler.dequeue();
    EXPECT_TRUE(capture.lines().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Statuses, ServiceOverloadStatusTest,
                         ::testing::Values(StatusCase{HttpStatusCode::SiteIsOverloaded, true, nullptr},
                                           StatusCase{HttpStatusCode::TooManyRequests, false, "429"},
                                           StatusCase{HttpStatusCode::InternalServerError, false, "500"},
                                           StatusCase{HttpStatusCode::ServiceUnavailable, false, "503"},
                                           StatusCase{HttpStatusCode::NotFound, false, "404"},
                                           StatusCase{HttpStatusCode::Ok, false, nullptr},
                                           StatusCase{{}, false, "<null>"}));

TEST_F(ServiceOverloadRequestThrottlerTest, BlocksEveryPathOfTheHostOnly) {
  overload();
  EXPECT_TRUE(throttler.shouldThrottle(requestTo("example.com", "v1/a")));
  EXPECT_TRUE(throttler.shouldThrottle(requestTo("example.com", "v2/other")));
  EXPECT_TRUE(throttler.shouldThrottle(requestTo("example.com", "")));
  EXPECT_FALSE(throttler.shouldThrottle(requestTo("other.example.com", "v1/a")));
}

TEST_F(ServiceOverloadRequestThrottlerTest, ReleasesTheWholeQueueOnceTheHostAnswers) {
  overload();
  const RequestContext control = requestTo("example.com", "v1/a");
  ASSERT_TRUE(throttler.shouldThrottle(control));
  std::vector<std::uint64_t> heldBehind;
  for (const char* path : {"v1/a", "v1/b", "v2/c"}) {
    const RequestContext context = requestTo("example.com", path);
    ASSERT_TRUE(throttler.shouldThrottle(context));
    heldBehind.push_back(context.request.id);
  }
  systemClock.time += std::chrono::seconds(10);
  ASSERT_EQ(idsOf(throttler.dequeue()), std::vector{control.request.id});

  throttler.onResponse(answered(control, HttpStatusCode::Ok));
  EXPECT_EQ(idsOf(throttler.dequeue()), heldBehind);
  EXPECT_TRUE(logged(capture, programLogger(), Poco::Message::PRIO_INFORMATION,
                     "Dequeued 3 ready request(s) for 'example.com'."));
}

struct OtherFailure {
  fundamentals::Optional<HttpStatusCode> status;
  const char* loggedStatus;
};

TEST_F(ServiceOverloadRequestThrottlerTest, AnyOtherFailureEndsTheOverload) {
  const OtherFailure failures[] = {{HttpStatusCode::ServiceUnavailable, "503 - Service Unavailable"},
                                   {HttpStatusCode::TooManyRequests, "429 - Too Many Requests"},
                                   {{}, "<NULL>"}};
  for (const OtherFailure& failure : failures) {
    overload();
    const RequestContext waiting = requestTo("example.com", "v1/a");
    ASSERT_TRUE(throttler.shouldThrottle(waiting));

    const RequestContext other = answered(requestTo("example.com", "v1/b"), failure.status);
    throttler.onResponse(other);
    EXPECT_TRUE(
        logged(capture, programLogger(), Poco::Message::PRIO_TRACE,
               fmt::format("Received a response [{}] for 'example.com' with status code {} other than 529. "
                           "Resetting retry after.",
                           other.request.id, failure.loggedStatus)));
    EXPECT_EQ(idsOf(throttler.dequeue()), std::vector{waiting.request.id});
  }
}

}  // namespace
}  // namespace lum::http::internals
