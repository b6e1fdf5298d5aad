#include "http/throttling/internal/aggregate_request_throttler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "http/throttling/request_throttler_test_support.h"

namespace lum::http::internals {
namespace {

using throttler_testing::idsOf;
using throttler_testing::requestTo;

// Answers as told and writes every call it gets into a journal shared with its siblings.
class ScriptedThrottler final : public RequestThrottler {
 public:
  ScriptedThrottler(std::string name, std::vector<std::string>& journal)
      : name_(std::move(name)), journal_(journal) {}

  bool shouldThrottle(const RequestContext& context) override {
    journal_.push_back(fmt::format("{} shouldThrottle {}", name_, context.request.id));
    return keeps;
  }
  std::vector<RequestContext> dequeue() override {
    journal_.push_back(name_ + " dequeue");
    return std::exchange(releases, {});
  }
  void onResponse(const RequestContext& context) override {
    journal_.push_back(fmt::format("{} onResponse {}", name_, context.request.id));
  }
  std::vector<RequestContext> releaseAll() override {
    journal_.push_back(name_ + " releaseAll");
    return std::exchange(releases, {});
  }

  bool keeps = false;
  std::vector<RequestContext> releases;

 private:
  std::string name_;
  std::vector<std::string>& journal_;
};

class AggregateRequestThrottlerTest : public ::testing::Test {
 protected:
  AggregateRequestThrottlerTest() {
    std::vector<std::unique_ptr<RequestThrottler>> children;
    for (const char* name : {"first", "second", "third"}) {
      auto child = std::make_unique<ScriptedThrottler>(name, journal);
      scripted.push_back(child.get());
      children.push_back(std::move(child));
    }
    aggregate = std::make_unique<AggregateRequestThrottler>(std::move(children));
  }

  std::string call(const char* name, const char* operation, const RequestContext& context) const {
    return fmt::format("{} {} {}", name, operation, context.request.id);
  }

  std::vector<std::string> journal;
  std::vector<ScriptedThrottler*> scripted;
  std::unique_ptr<AggregateRequestThrottler> aggregate;
  const RequestContext context = requestTo("example.com", "v1/a");
};

TEST_F(AggregateRequestThrottlerTest, TheFirstChildThatKeepsARequestEndsTheQuestion) {
  scripted[1]->keeps = true;
  scripted[2]->keeps = true;
  EXPECT_TRUE(aggregate->shouldThrottle(context));
  EXPECT_EQ(journal, (std::vector{call("first", "shouldThrottle", context),
                                  call("second", "shouldThrottle", context)}));
}

TEST_F(AggregateRequestThrottlerTest, ARequestNoChildKeepsGoes) {
  EXPECT_FALSE(aggregate->shouldThrottle(context));
  EXPECT_EQ(journal,
            (std::vector{call("first", "shouldThrottle", context), call("second", "shouldThrottle", context),
                         call("third", "shouldThrottle", context)}));
}

TEST_F(AggregateRequestThrottlerTest, DequeueJoinsTheChildrensReleasesInChildOrder) {
  const RequestContext a = requestTo("example.com", "a");
  const RequestContext b = requestTo("example.com", "b");
  const RequestContext c = requestTo("example.com", "c");
  scripted[0]->releases = {a, b};
  scripted[2]->releases = {c};
  EXPECT_EQ(idsOf(aggregate->dequeue()), (std::vector{a.request.id, b.request.id, c.request.id}));
  EXPECT_EQ(journal, (std::vector<std::string>{"first dequeue", "second dequeue", "third dequeue"}));
}

TEST_F(AggregateRequestThrottlerTest, ReleasingAllJoinsWhatEveryChildHeldInChildOrder) {
  const RequestContext a = requestTo("example.com", "a");
  const RequestContext b = requestTo("example.com", "b");
  scripted[1]->releases = {a};
  scripted[2]->releases = {b};
  EXPECT_EQ(idsOf(aggregate->releaseAll()), (std::vector{a.request.id, b.request.id}));
  EXPECT_EQ(journal, (std::vector<std::string>{"first releaseAll", "second releaseAll", "third releaseAll"}));
}

TEST_F(AggregateRequestThrottlerTest, EveryChildHearsOfEveryResponse) {
  aggregate->onResponse(context);
  EXPECT_EQ(journal, (std::vector{call("first", "onResponse", context), call("second", "onResponse", context),
                                  call("third", "onResponse", context)}));
}

}  // namespace
}  // namespace lum::http::internals
