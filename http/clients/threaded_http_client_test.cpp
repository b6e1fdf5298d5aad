/*
 * Runs the threaded client with real worker and scheduling threads against a local HTTPS server,
 * while the clocks that decide when a request is due are moved by hand. Tests build a client with
 * makeClient(), send through the sender it selects, and wait on the returned listener, which notes
 * each notification and its thread. Real sleeps only give the threads time to do something wrong;
 * the manual clocks decide what they may do. The client has to go before the clocks and the pause
 * signal that it was given.
 */
#include "http/clients/threaded_http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/fundamentals/pause_signal.h"
#include "http/bandwidth/byte_speed_calculator.h"
#include "http/bandwidth/configurable_speed_calculator.h"
#include "http/clients/threaded_client_test_support.h"
#include "http/transport/http_client.h"
#include "http/transport/http_client_test_pair_test_support.h"
#include "http/transport/request_queue_processor.h"
#include "http/values/manual_steady_clock_test_support.h"
#include "tests/support/log_capture.h"

namespace lum::http::internals {
namespace {

using namespace std::chrono_literals;
using http::testing::Heard;
using http::testing::RecordingListener;
using lum::testing::ServerAnswer;
using ErrorType = ResponseListener::ErrorType;

// Short enough that a test never waits long for a pair's threads.
ProcessorPairTimings shortTimings(
    const fundamentals::SystemClock& wallClock = fundamentals::defaultSystemClock) {
  // Passes on the address of `wallClock`, so a test's own clock must outlive the client that uses
  // these timings.
  return {10ms, 20ms, 20ms, &wallClock};
}

class ThreadedHttpClientTest : public http::testing::HttpsServerTest {
 protected:
  // The empty folders come first because the base set-up already runs client code when it loads
  // the certificates.
  static void SetUpTestSuite() {
    http::testing::useEmptyClientSettings();
    HttpsServerTest::SetUpTestSuite();
  }

  // The client gets references to the fixture's `clock` and `pause`, which outlive a client held
  // in a test's local variable.
  std::unique_ptr<ThreadedHttpClient> makeClient(std::uint64_t downloadProcessors,
                                                 std::uint64_t normalProcessors,
                                                 const ProcessorPairTimings& timings = shortTimings()) {
    return std::make_unique<ThreadedHttpClient>(clock, fundamentals::Optional<std::string>("Agent/1.0"),
                                                downloadProcessors, fundamentals::Optional<BytesPerSecond>(),
                                                pause, fundamentals::Optional<std::string>(),
                                                normalProcessors, timings);
  }

  // Sends through the sender that the client selects for the request's kind.
  std::shared_ptr<RecordingListener> send(ThreadedHttpClient& client, HttpRequest request) {
    // Shared with the client, so the listener survives whichever side lets go of it first.
    auto listener = std::make_shared<RecordingListener>();
    client.sender(request.requestType).send(request, listener);
    return listener;
  }

  // Stands still until a test advances it, however long the test really takes.
  http::testing::ManualSteadyClock clock;
  fundamentals::PauseSignal pause;
};

// The value 7 is no enumerator: queue() and sender() still answer it with the Normal pair, but
// isRunning() says false.
TEST_F(ThreadedHttpClientTest, WithoutDownloadProcessorsOnlyTheNormalPairExistsAndServesEveryKind) {
  lum::testing::LogCapture capture;
  auto client = makeClient(0, 1);

  EXPECT_TRUE(capture.contains("The request queue processors created: download=0, normal=1."));
  EXPECT_EQ(client->gameDownloadPair(), nullptr);
  ProcessorPair& normal = client->normalPair();
  EXPECT_EQ(normal.processor.name(), "Normal");
  for (const RequestType type :
       {RequestType::GameDownload, RequestType::Normal, static_cast<RequestType>(7)}) {
    SCOPED_TRACE(static_cast<int>(type));
    EXPECT_EQ(&client->queue(type), &normal.processor);
    // The cast gives the address of the client's RequestSender base, which is what sender()
    // returns and may differ from the address of the whole object.
    EXPECT_EQ(&client->sender(type), static_cast<RequestSender*>(&normal.client));
  }
  EXPECT_TRUE(client->isRunning(RequestType::GameDownload));
  EXPECT_TRUE(client->isRunning(RequestType::Normal));
  EXPECT_FALSE(client->isRunning(static_cast<RequestType>(7)));
  // Without "HttpTraffic" nothing measures the Normal processor's speed.
  EXPECT_FALSE(normal.processor.speedCalculator().isRunning());
  EXPECT_EQ(client->findChild<ConfigurableSpeedCalculator*>(), nullptr);
}

// The suffix becomes part of a file name, so one with path characters must already fail in the
// constructor.
TEST_F(ThreadedHttpClientTest, ASuffixThatIsNoPlainFileNameIsRefusedWhenTheClientIsMade) {
  const auto make = [&](const char* suffix) {
    return std::make_unique<ThreadedHttpClient>(clock, fundamentals::Optional<std::string>("Agent/1.0"), 0,
                                                fundamentals::Optional<BytesPerSecond>(), pause,
                                                fundamentals::Optional<std::string>(suffix), 1, shortTimings());
  };
  for (const char* suffix : {"a/b", "/../../x"}) {
    SCOPED_TRACE(suffix);
    // Caught by hand instead of with EXPECT_THROW because the message is checked too, including
    // the refused suffix in it.
    try {
      make(suffix);
      // Reached only when the constructor has accepted the suffix.
      ADD_FAILURE() << "made";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find("The ETag database suffix '" + std::string(suffix) +
                                               "' is not valid: only the letters A-Z and a-z, the digits "
                                               "0-9, '_' and '-' are allowed."),
                std::string::npos)
          << error.what();
    }
  }
  EXPECT_NO_THROW(make("Store-2_x"));
}

// With both pairs present only the exact GameDownload value goes to the download pair; the unknown
// value 7 goes to Normal.
TEST_F(ThreadedHttpClientTest, TheGameDownloadPairServesOnlyGameDownloads) {
  auto client = makeClient(1, 1);
  ProcessorPair* gameDownload = client->gameDownloadPair();
  // Ends the test on null, as the pointer is dereferenced from here on.
  ASSERT_NE(gameDownload, nullptr);
  EXPECT_EQ(gameDownload->processor.name(), "Game Download");

  struct Case {
    RequestType type;
    ProcessorPair* expected;
  };
  for (const Case& expected :
       {Case{RequestType::GameDownload, gameDownload}, Case{RequestType::Normal, &client->normalPair()},
        Case{static_cast<RequestType>(7), &client->normalPair()}}) {
    SCOPED_TRACE(static_cast<int>(expected.type));
    EXPECT_EQ(&client->queue(expected.type), &expected.expected->processor);
    EXPECT_EQ(&client->sender(expected.type), static_cast<RequestSender*>(&expected.expected->client));
  }

  // Each request is performed by a worker of its own kind's processor.
  auto download = send(*client, requestTo("file", HttpMethod::Get, RequestType::GameDownload));
  auto normal = send(*client, requestTo("events", HttpMethod::Post));
  ASSERT_TRUE(download->waitForOutcome());
  ASSERT_TRUE(normal->waitForOutcome());
  // The listener notes the thread of its first notification. Each pair has one worker, so the
  // index is 0 in both names and the prefix tells which pair did the work.
  EXPECT_EQ(download->heard().front().thread, "Game Download Request Queue Processor [0]");
  EXPECT_EQ(normal->heard().front().thread, "Normal Request Queue Processor [0]");
}

TEST_F(ThreadedHttpClientTest, ARequestIsPerformedAndItsListenerHearsTheAnswer) {
  auto client = makeClient(0, 1);
  auto listener = send(*client, requestTo("events", HttpMethod::Post));

  ASSERT_TRUE(listener->waitForOutcome());
  const std::vector<Heard> heard = listener->heard();
  // One start and one outcome, and nothing more. The 204 checked below is the test server's
  // default answer.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].kind, Heard::Kind::Started);
  EXPECT_EQ(heard[1].kind, Heard::Kind::Finished);
  EXPECT_EQ(heard[1].status, fundamentals::Optional<HttpStatusCode>(HttpStatusCode::NoContent));
  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("User-Agent"), std::optional<std::string>("Agent/1.0"));
}

// Two kinds of time are at work: the real sleep lets the scheduling thread run, while the manual
// clock tells it whether the hour is over.
TEST_F(ThreadedHttpClientTest, TheSchedulingThreadQueuesARequestOnceItsTimeHasCome) {
  auto client = makeClient(0, 1);
  auto listener = std::make_shared<RecordingListener>();
  HttpRequest request = requestTo("later");
  client->sender(RequestType::Normal).sendAt(clock.now() + 1h, request, listener);

  // Many scheduling passes go by while the time has not come.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(server->requests().empty());
  EXPECT_TRUE(listener->heard().empty());

  // Lands exactly on the due time, so this also checks that a request is released at its instant
  // and not only after it.
  clock.advance(1h);
  ASSERT_TRUE(listener->waitForOutcome());
  EXPECT_EQ(server->requests().size(), 1u);
  EXPECT_EQ(listener->heard().back().kind, Heard::Kind::Finished);
}

// The hold after a 429 goes by the wall clock, so this test moves that one and leaves the steady
// clock alone.
TEST_F(ThreadedHttpClientTest, TheSchedulingThreadQueuesWhatTheThrottlerReleases) {
  // Declared before the client so that it is destroyed after it; the client's timings hold a
  // pointer to this clock.
  testing::ManualSystemClock wallClock;
  auto client = makeClient(0, 1, shortTimings(wallClock));
  server->setAnswer(ServerAnswer{429, "busy", false, {{"Retry-After", "60"}}});
  auto first = send(*client, requestTo("busy"));
  ASSERT_TRUE(first->waitForOutcome());
  EXPECT_EQ(first->heard().back().status,
            fundamentals::Optional<HttpStatusCode>(HttpStatusCode::TooManyRequests));

  // Held by the throttler until the Retry-After instant has passed.
  server->setAnswer(ServerAnswer{});
  // Same path as the refused request, so the hold applies to it. The server would now answer 204,
  // so a request let through too early would show up in both checks below.
  auto held = send(*client, requestTo("busy"));
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(held->heard().empty());
  EXPECT_EQ(server->requests().size(), 1u);

  // One second past the 60 seconds of Retry-After.
  wallClock.advance(61s);
  ASSERT_TRUE(held->waitForOutcome());
  EXPECT_EQ(held->heard().back().status, fundamentals::Optional<HttpStatusCode>(HttpStatusCode::NoContent));
  EXPECT_EQ(server->requests().size(), 2u);
}

// The cases build on each other because they share one client: the count goes from 1 to 1, 1, 3
// and then 2. Reordering them would change the expected log texts.
TEST_F(ThreadedHttpClientTest, ChangingTheNumberOfProcessors) {
  auto client = makeClient(0, 1);
  RequestQueueProcessor& processor = client->normalPair().processor;
  struct Case {
    std::uint64_t count;
    std::size_t expectedWorkers;
    std::string expectedLog;  // empty: nothing is logged
  };
  const Case cases[] = {
      {0, 1, ""},
      {1, 1, "The number of normal request queue processors is already at 1."},
      {3, 3, "Changing number of normal request queue processors from 1 to 3"},
      {2, 2, "Changing number of normal request queue processors from 3 to 2"},
  };
  for (const Case& expected : cases) {
    SCOPED_TRACE(expected.count);
    // A new capture for each case, so that a line logged by an earlier one cannot satisfy the
    // check.
    lum::testing::LogCapture capture;
    client->changeNumberOfProcessors("normal", processor, expected.count);
    EXPECT_EQ(processor.numberOfProcessors(), expected.expectedWorkers);
    // When nothing should be logged, the test looks for the words that both messages of
    // changeNumberOfProcessors() have in common.
    if (expected.expectedLog.empty()) {
      EXPECT_FALSE(capture.contains("request queue processors"));
    } else {
      EXPECT_TRUE(capture.contains(expected.expectedLog));
    }
  }
  // The workers started last serve requests.
  auto listener = send(*client, requestTo("events"));
  ASSERT_TRUE(listener->waitForOutcome());
  EXPECT_EQ(listener->heard().back().kind, Heard::Kind::Finished);
}

// Destroys the client while its only worker is inside one request and three more wait in the
// queue. No listener may be left without an outcome or hear two.
TEST_F(ThreadedHttpClientTest, DestructionEndsEveryRequestWithExactlyOneOutcome) {
  // With this answer the server holds the request instead of replying, which keeps the worker busy
  // until the server goes.
  server->setAnswer(ServerAnswer{204, "", true});
  auto client = makeClient(0, 1);
  auto inFlight = send(*client, requestTo("held"));
  // Once the request has reached the server the single worker is taken, so the three sent next
  // must stay in the queue.
  ASSERT_EQ(server->waitForRequests(1, 10s).size(), 1u);
  std::vector<std::shared_ptr<RecordingListener>> queued;
  for (int index = 0; index < 3; ++index)
    queued.push_back(send(*client, requestTo("queued")));

  // The worker is inside the held request while the client goes; the server lets it go a moment later.
  std::thread release([this] {
    // Gives the destructor below time to begin first. The release needs a thread of its own,
    // because the test's thread is then waiting in client.reset() for the worker.
    std::this_thread::sleep_for(200ms);
    server.reset();
  });
  client.reset();
  // Joined before the checks, as the thread resets the fixture's `server` and a std::thread must
  // not be destroyed while joinable.
  release.join();

  // Only the number of outcomes is fixed here; which outcome the interrupted request gets is left
  // open.
  EXPECT_EQ(inFlight->outcomes(), 1u);
  for (const auto& listener : queued) {
    const std::vector<Heard> heard = listener->heard();
    // A single notification means an error without a start before it: no worker ever took these
    // requests up.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Heard::Kind::Error);
    EXPECT_EQ(heard[0].error, fundamentals::Optional<ErrorType>(ErrorType::BrokenDueToPauseOrAbort));
  }
}

}  // namespace
}  // namespace lum::http::internals
