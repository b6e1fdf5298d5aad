/*
 * Drives the blocking request() call against a recording sender and a hand-moved clock, so retries
 * that span more than a minute run without real waiting. Reactions queued on the sender play the
 * server by calling the listener, and waits() hands the call the fake clock, fakeSleep and a pause
 * signal. Each fake sleep moves the clock and then runs an optional hook, which is how a test
 * finishes, aborts or unpauses a request in the middle of a wait. The tests judge the returned
 * State, the copied response, the log text and the simulated sleep. A FakeTime must exist before
 * waits() or fakeSleep() is called.
 */
#include "http/clients/synchronous_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http/clients/threaded_client_test_support.h"
#include "http/transport/recording_request_sender_test_support.h"
#include "http/values/manual_steady_clock_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/registered_channels.h"

namespace lum::http::synchronous_request {
namespace {

using namespace std::chrono_literals;
using testing::RecordingRequestSender;
using testing::responseWith;
using ErrorType = ResponseListener::ErrorType;
using Listener = std::shared_ptr<ResponseListener>;

// The sleeper is a plain function, so the time it moves lives here; each test starts it afresh.
struct FakeTime {
  http::testing::ManualSteadyClock clock;
  // Every requested duration in call order, so that tests can check the size of the steps as well
  // as their sum.
  std::vector<std::chrono::nanoseconds> sleeps;
  // Runs after each sleep, once the clock has moved.
  std::function<void()> afterSleep;

  // Adds up the recorded sleeps instead of reading the clock, so time that a reaction adds with
  // clock.advance() is not counted.
  std::chrono::nanoseconds slept() const {
    std::chrono::nanoseconds total{0};
    for (const auto sleep : sleeps) total += sleep;
    return total;
  }
};

// Hands out the owning pointer by reference so that tests can replace or drop the state. It is
// null until a fixture or test fills it.
std::unique_ptr<FakeTime>& fakeTime() {
  static std::unique_ptr<FakeTime> time;
  return time;
}

// The clock is moved and the sleep recorded before the hook runs, so a hook that reads slept() or
// sleeps.back() already sees the sleep that has just ended.
void fakeSleep(std::chrono::nanoseconds duration) {
  // Bound to the current object, so a hook must not replace the FakeTime while it runs.
  FakeTime& time = *fakeTime();
  time.clock.advance(duration);
  time.sleeps.push_back(duration);
  if (time.afterSleep) time.afterSleep();
}

// Plays a whole successful exchange inside the send, so the outcome is there before the first
// poll.
void finishWith200(const HttpRequest& request, const Listener& listener) {
  listener->onStarted(request);
  listener->onFinished(request, responseWith(request, HttpStatusCode::Ok, "answer"));
}

// Leaves the request without an outcome: only a time-out or an abort can then end the wait.
void startOnly(const HttpRequest& request, const Listener& listener) { listener->onStarted(request); }

// Builds a reaction that starts the request and then fails it. Without a status the listener gets
// an empty response. Both values are captured by copy because the reaction runs after this
// function has returned.
RecordingRequestSender::Reaction failWith(ErrorType error,
                                          fundamentals::Optional<HttpStatusCode> status = {}) {
  return [error, status](const HttpRequest& request, const Listener& listener) {
    listener->onStarted(request);
    fundamentals::Optional<HttpResponse> response;
    if (status) response = responseWith(request, status, "error body");
    listener->onError(request, error, response);
  };
}

class SynchronousRequestTest : public ::testing::Test {
 protected:
  // Makes the FakeTime before a test body can take its clock's address in waits(). The time-out of
  // 2 is in seconds; the expected sleeps and log texts below are derived from it.
  SynchronousRequestTest() : request_(HttpRequest::AuthenticationMode::None, HttpRequest::Priority::High) {
    fakeTime() = std::make_unique<FakeTime>();
    request_.method = HttpMethod::Post;
    request_.url = {Scheme::Https, "metrics.example", std::uint16_t{443}};
    request_.path = "clients/1/events";
    // The log is expected to show only the first and last four characters of this value, as
    // "secr...alue".
    request_.query.add("token", "secret-token-value");
    request_.content = "{}";
    request_.timeout = 2;
  }
  ~SynchronousRequestTest() override { fakeTime().reset(); }

  // Takes the address of the clock that is current now, so a test that replaces the FakeTime has
  // to call this again.
  Waits waits() { return {&fakeTime()->clock, fakeSleep, &pause_}; }
  // Blocks until the call is over, so anything that should happen meanwhile must come from a
  // reaction or from the afterSleep hook.
  State run() { return request(sender_, request_, response_, abort_, waits()); }

  lum::testing::LogCapture capture_;
  // The pause messages are looked for under this channel's prefix in the captured log.
  lum::testing::RegisteredChannels channels_{{"HttpTraffic"}};
  RecordingRequestSender sender_;
  fundamentals::AbortSignal abort_;
  fundamentals::PauseSignal pause_;
  HttpRequest request_;
  HttpResponse response_;
};

TEST_F(SynchronousRequestTest, AnAnswerInTimeFinishesOnTheFirstAttempt) {
  sender_.addReaction(finishWith200);

  EXPECT_EQ(run(), State::Finished);

  ASSERT_EQ(sender_.sentCount(), 1u);
  EXPECT_EQ(response_.statusCode, fundamentals::Optional<HttpStatusCode>(HttpStatusCode::Ok));
  EXPECT_EQ(response_.content, "answer");
  EXPECT_EQ(response_.requestId, request_.id);
  EXPECT_EQ(sender_.sentAt(0).request.id, request_.id);
  EXPECT_FALSE(capture_.contains("SynchronousRequest: timeout"));
  EXPECT_FALSE(capture_.contains("Sleeping for"));
  EXPECT_TRUE(fakeTime()->sleeps.empty());
}

// Each of these errors ends the call after a single send and without a retry pause. The last one
// does so because neither the pause nor the abort signal is set here; with a pause it leads to a
// resend.
TEST_F(SynchronousRequestTest, ErrorsOtherThanTimeoutEndTheCallAtOnce) {
  struct Case {
    ErrorType error;
    fundamentals::Optional<HttpStatusCode> status;
    // What the caller's response holds afterwards.
    fundamentals::Optional<HttpStatusCode> expectedStatus;
  };
  const Case cases[] = {
      {ErrorType::HostNotFound, {}, {}},
      {ErrorType::ServerProblemError, HttpStatusCode::ServiceUnavailable, HttpStatusCode::ServiceUnavailable},
      {ErrorType::ConnectionProblemError, {}, {}},
      // Reported while pausing or aborting: nothing is copied out.
      {ErrorType::BrokenDueToPauseOrAbort, HttpStatusCode::Ok, {}},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(std::string(toString(testCase.error)));
    // A sender per case keeps the count of sent requests at one.
    RecordingRequestSender sender;
    sender.addReaction(failWith(testCase.error, testCase.status));
    HttpResponse response;
    // A leftover from earlier use: the cases that expect no status prove that the call clears it.
    response.statusCode = HttpStatusCode::Accepted;

    EXPECT_EQ(request(sender, request_, response, abort_, waits()), State::Failed);

    EXPECT_EQ(sender.sentCount(), 1u);
    EXPECT_EQ(response.statusCode, testCase.expectedStatus);
  }
  EXPECT_FALSE(capture_.contains("Sleeping for"));
}

// Each attempt starts and then stays silent, so the call has to give up by the clock. The attempts
// share the id and content, but each needs its own processing state: the one before it has been
// aborted, and reusing it would send the next attempt already aborted.
TEST_F(SynchronousRequestTest, TimeOutsAreRetriedAfterAGrowingPauseWithAFreshProcessingState) {
  sender_.setDefaultReaction(startOnly);

  EXPECT_EQ(run(), State::Failed);

  const auto sent = sender_.sent();
  ASSERT_EQ(sent.size(), 5u);
  for (std::size_t attempt = 0; attempt < sent.size(); ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(sent[attempt].request.id, request_.id);
    EXPECT_EQ(sent[attempt].request.content, request_.content);
    // Noted at the moment of sending; the state read below is the later one, after the attempt was
    // given up.
    EXPECT_FALSE(sent[attempt].abortedWhenSent);
    // Given up once it timed out.
    EXPECT_TRUE(sent[attempt].request.processingState->isAborted());
    if (attempt > 0) {
      EXPECT_NE(sent[attempt].request.processingState, sent[attempt - 1].request.processingState);
    }
  }
  // Giving up aborts the attempts' states, not the one in the caller's request.
  EXPECT_FALSE(request_.processingState->isAborted());
  EXPECT_FALSE(response_.statusCode.hasValue());

  // The number logged is what is left after the attempt that has just timed out, so five attempts
  // log 4 down to 0.
  for (int remaining = 4; remaining >= 0; --remaining) {
    EXPECT_EQ(capture_.count(fmt::format(
                  "SynchronousRequest: timeout 2s exceeded (remaining attempts {}) while requesting "
                  "https://metrics.example/clients/1/events?token=secr...alue. RequestId: {}.",
                  remaining, request_.id)),
              1u);
  }
  EXPECT_EQ(capture_.count("Aborting session."), 5u);
  std::vector<std::string> pauses;
  const std::string channelPrefix = "[HttpTraffic]: ";
  // Cuts off whatever precedes the channel prefix, so that whole messages and their order can be
  // compared.
  for (const auto& text : capture_.texts()) {
    const auto start = text.find(channelPrefix + "Sleeping for ");
    if (start != std::string::npos) pauses.push_back(text.substr(start + channelPrefix.size()));
  }
  // The pause grows fourfold from 1 s: 1, 4, 16, then 64 cut to 30. The fifth time-out has no
  // attempt after it and so no pause.
  EXPECT_EQ(pauses, (std::vector<std::string>{
                        "Sleeping for 1000ms before retrying a synchronous request.",
                        "Sleeping for 4000ms before retrying a synchronous request.",
                        "Sleeping for 16000ms before retrying a synchronous request.",
                        "Sleeping for 30000ms before retrying a synchronous request.",
                    }));
  // Five two-second time-outs and 51 s of pauses, in 100 ms polls.
  EXPECT_EQ(fakeTime()->slept(), 5 * 2s + 51s);
}

// Here the sender reports the time-out, not the clock, yet it costs one attempt and a 1000 ms
// pause just the same.
TEST_F(SynchronousRequestTest, ATimeoutReportedByTheSenderIsRetried) {
  sender_.addReaction(failWith(ErrorType::Timeout));
  sender_.addReaction(finishWith200);

  EXPECT_EQ(run(), State::Finished);

  EXPECT_EQ(sender_.sentCount(), 2u);
  EXPECT_TRUE(capture_.contains("remaining attempts 4"));
  EXPECT_TRUE(capture_.contains("Sleeping for 1000ms before retrying a synchronous request."));
  EXPECT_EQ(response_.statusCode, fundamentals::Optional<HttpStatusCode>(HttpStatusCode::Ok));
}

TEST_F(SynchronousRequestTest, TheTimeOutCountsFromTheSendIncludingTheWaitForTheStart) {
  struct Case {
    const char* name;
    RecordingRequestSender::Reaction firstAttempt;
    // Waited in polls until the first attempt timed out.
    std::chrono::nanoseconds waited;
  };
  // Keeps the first attempt's listener reachable after the send has returned. Declared before the
  // cases, whose lambdas refer to it.
  Listener held;
  const Case cases[] = {
      // Held by a throttler, or sent with authorisation, whose start is not passed on.
      {"never started", [&held](const HttpRequest&, const Listener& listener) { held = listener; }, 2s},
      {"started late",
       [&held](const HttpRequest& request, const Listener& listener) {
         held = listener;
         // The request is captured by copy, as the hook runs later than the reaction that received
         // the reference.
         fakeTime()->afterSleep = [&held, request] {
           // Polls of 100 ms add up to exactly 1500 ms after the fifteenth. The start then comes
           // 500 ms before the limit and does not extend it.
           if (fakeTime()->slept() == 1500ms) held->onStarted(request);
         };
       },
       2s},
      // A refresh of the access token runs inside the send, on this thread.
      {"slow to hand over",
       [](const HttpRequest& request, const Listener& listener) {
         // Moves the clock without recording a sleep: 1.5 s of the 2 s are used when the send
         // returns, which leaves 500 ms of polls.
         fakeTime()->clock.advance(1500ms);
         listener->onStarted(request);
       },
       500ms},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Sets slept() back to zero for each case and drops the hook of the case before.
    fakeTime() = std::make_unique<FakeTime>();
    RecordingRequestSender sender;
    sender.addReaction(testCase.firstAttempt);
    sender.addReaction(finishWith200);
    HttpResponse response;

    EXPECT_EQ(request(sender, request_, response, abort_, waits()), State::Finished);

    EXPECT_EQ(sender.sentCount(), 2u);
    EXPECT_TRUE(sender.sentAt(0).request.processingState->isAborted());
    // The wait, then the pause before the second attempt.
    EXPECT_EQ(fakeTime()->slept(), testCase.waited + 1s);
    EXPECT_EQ(response.statusCode, fundamentals::Optional<HttpStatusCode>(HttpStatusCode::Ok));
  }
  // The capture spans the whole loop, so this is one time-out from each of the three cases.
  EXPECT_EQ(capture_.count("SynchronousRequest: timeout 2s exceeded (remaining attempts 4)"), 3u);
}

// A time-out of 0 means no limit: 120 simulated seconds pass, far beyond the fixture's 2 s, and
// the first attempt is still the only one.
TEST_F(SynchronousRequestTest, ARequestWithoutTimeOutIsWaitedForAsLongAsItRuns) {
  request_.timeout = 0;
  Listener running;
  sender_.addReaction([&running](const HttpRequest& request, const Listener& listener) {
    listener->onStarted(request);
    running = listener;
  });
  fakeTime()->afterSleep = [&] {
    if (fakeTime()->slept() == 120s) finishWith200(request_, running);
  };

  EXPECT_EQ(run(), State::Finished);
  EXPECT_EQ(sender_.sentCount(), 1u);
}

// The signal is looked at before the first send, not only while waiting.
TEST_F(SynchronousRequestTest, AnAbortedSignalSendsNothing) {
  abort_.abort(fundamentals::AbortReason::ClientShutdown);

  EXPECT_EQ(run(), State::Failed);
  EXPECT_EQ(sender_.sentCount(), 0u);
}

// The hook aborts after the first poll. A single recorded sleep shows that the call did not wait
// for the 2 s limit, and the log shows that an abort is not treated as a time-out.
TEST_F(SynchronousRequestTest, AbortingWhileTheRequestRunsEndsTheWaitAtOnce) {
  sender_.setDefaultReaction(startOnly);
  fakeTime()->afterSleep = [this] { abort_.abort(fundamentals::AbortReason::ClientShutdown); };

  EXPECT_EQ(run(), State::Failed);

  EXPECT_EQ(sender_.sentCount(), 1u);
  EXPECT_EQ(fakeTime()->sleeps.size(), 1u);
  EXPECT_FALSE(capture_.contains("SynchronousRequest: timeout"));
}

// The first attempt times out at 2 s and the pause would end at 3 s. Because the pause is slept in
// short polls, the abort at 2.3 s is noticed there and no second request goes out.
TEST_F(SynchronousRequestTest, AbortingDuringAPauseEndsItWithinOnePoll) {
  sender_.setDefaultReaction(startOnly);
  fakeTime()->afterSleep = [this] {
    // 300 ms into the first pause.
    if (fakeTime()->slept() == 2s + 300ms) abort_.abort(fundamentals::AbortReason::ClientShutdown);
  };

  EXPECT_EQ(run(), State::Failed);

  EXPECT_EQ(sender_.sentCount(), 1u);
  EXPECT_EQ(fakeTime()->slept(), 2s + 300ms);
}

// An attempt broken by a pause is not charged as a failure, and the budget starts again
// afterwards. That makes seven sends: one timed out, one broken by the pause and five more.
TEST_F(SynchronousRequestTest, APauseResendsTheRequestWithTheFullBudget) {
  sender_.setDefaultReaction(startOnly);
  // The second attempt is under way when the client pauses; the pause lasts two steps.
  sender_.addReaction(startOnly);
  sender_.addReaction([this](const HttpRequest& request, const Listener& listener) {
    // With the flag set this error leads to a wait and a resend; without it the same error ends
    // the call.
    pause_.paused = true;
    failWith(ErrorType::BrokenDueToPauseOrAbort)(request, listener);
  });
  int pauseSteps = 0;
  fakeTime()->afterSleep = [&] {
    // The increment stands last, so it only runs for sleeps of the pause's own step while paused.
    // The second such sleep lifts the pause.
    if (pause_.paused && fakeTime()->sleeps.back() == fundamentals::kPauseStep && ++pauseSteps == 2) {
      pause_.paused = false;
    }
  };

  EXPECT_EQ(run(), State::Failed);

  EXPECT_EQ(capture_.count("SynchronousRequest: requesting is going to sleep due to a pause."), 1u);
  // One time-out before the pause, then five more attempts.
  EXPECT_EQ(sender_.sentCount(), 7u);
  // Both the first time-out of all and the first one after the pause leave 4 attempts, which shows
  // the restart. Only the second round gets down to 0.
  EXPECT_EQ(capture_.count("(remaining attempts 4)"), 2u);
  EXPECT_EQ(capture_.count("(remaining attempts 0)"), 1u);
}

// Calls sleepBeforeRetry() directly and without the fixture, so it makes and drops the FakeTime
// itself.
TEST(SleepBeforeRetryTest, PausesGrowFourfoldUpToThirtySecondsAndStopWithTheLastAttempt) {
  const struct {
    // Attempts left out of five. With 4 left one has been used and the pause is 1 s; with 1 left
    // it would be 64 s and is cut to 30 s; with 0 left there is nothing to wait for.
    std::uint8_t remaining;
    std::chrono::milliseconds expected;
  } cases[] = {{4, 1000ms}, {3, 4000ms}, {2, 16000ms}, {1, 30000ms}, {0, 0ms}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.remaining);
    fakeTime() = std::make_unique<FakeTime>();
    fundamentals::AbortSignal abort;
    fundamentals::PauseSignal pause;

    sleepBeforeRetry({5, testCase.remaining}, abort, {&fakeTime()->clock, fakeSleep, &pause});

    EXPECT_EQ(fakeTime()->slept(), testCase.expected);
    // Equal short steps are what lets an abort cut a pause short. With 0 attempts left the list is
    // empty and this checks nothing.
    for (const auto sleep : fakeTime()->sleeps) EXPECT_EQ(sleep, kPollInterval);
  }
  fakeTime().reset();
}

}  // namespace
}  // namespace lum::http::synchronous_request
