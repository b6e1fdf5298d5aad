/*
 * Runs the processor with real worker threads and checks what it reports for fake replies, local
 * servers and closed ports. Most tests take a processor from the fixture, whose direct connections
 * record each performed and each finished context; a few build their own. The test thread pushes a
 * context, a worker pops it and emits performRequest, and the handler makes a reply and blocks in
 * onReplyReady until that reply has been reported and destroyed. Handlers therefore run on worker
 * threads, and what they share with the test is guarded by a mutex or atomic. Whatever a handler
 * refers to has to stay alive until the workers are joined.
 */
#include "http/transport/request_queue_processor.h"

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/fundamentals/thread_name.h"
#include "foundation/logging/thread_id.h"
#include "http/bandwidth/byte_speed_calculator.h"
#include "http/bandwidth/limited_downloader.h"
#include "http/transport/request_queue_processor_test_support.h"
#include "tests/servers/https_test_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/registered_channels.h"

namespace lum::http::internals {
namespace {

using namespace std::chrono_literals;
using ErrorType = ResponseListener::ErrorType;
using Manager = fundamentals::SharedQtPtr<QNetworkAccessManager>;
using PerformHandler = std::function<void(RequestQueueProcessor&, const RequestContext&, const Manager&)>;

// Upper bound for waits that normally end much sooner. They return as soon as their condition
// holds, so a passing test does not spend this time; a broken one ends instead of hanging.
constexpr auto kPatience = 10s;

// Gives a context a listener that ignores all calls. The tests watch the processor's signals
// instead, and use the listener's address to check that a context keeps the one it was sent with.
class NullListener final : public ResponseListener {
 public:
  void onStarted(const HttpRequest&) override {}
  void onFinished(const HttpRequest&, const HttpResponse&) override {}
  void onError(const HttpRequest&, ErrorType, const fundamentals::Optional<HttpResponse>&) override {}
};

// Collects what the processor's workers report, for the test thread to wait on.
template <typename T>
class Collected {
 public:
  // May be called from several workers at once. The value is stored under the lock, so a waiting
  // test thread cannot miss it between checking the size and going to sleep.
  void add(T value) {
    std::lock_guard lock(mutex_);
    values_.push_back(std::move(value));
    changed_.notify_all();
  }
  // Returns a copy of whatever is there when the wait ends, which can be fewer than `count` after
  // a time-out or more if others arrived. With one value and a count of 2 it returns that one
  // value after 10 s, so callers assert the size before indexing.
  std::vector<T> waitFor(std::size_t count, std::chrono::milliseconds limit = kPatience) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return values_.size() >= count; });
    return values_;
  }
  // Does not wait. It suits checks that nothing has arrived, and checks made after the workers
  // were joined, when nothing more can be added.
  std::vector<T> values() const {
    std::lock_guard lock(mutex_);
    return values_;
  }
  // Needed between the rounds of a looping test: a context left from the previous round would
  // satisfy the next waitFor(1) at once.
  void clear() {
    std::lock_guard lock(mutex_);
    values_.clear();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<T> values_;
};

// Where and with what a worker performed a context.
struct Performance {
  // Filled in on the worker thread, because the thread's name and the comparisons with the current
  // thread mean something only there.
  std::uint64_t requestId;
  std::string threadName;
  bool onWorkerThread;
  // Kept for comparing identities. The worker releases its manager when it ends, so the pointer
  // may be followed only while that worker is known to be running.
  QNetworkAccessManager* manager;
  bool managerLivesThere;
};

HttpRequest requestTo(const std::string& host, std::uint16_t port, Scheme scheme = Scheme::Https) {
  HttpRequest request(HttpRequest::AuthenticationMode::None, HttpRequest::Priority::Medium);
  request.method = HttpMethod::Get;
  request.url = Url{scheme, host, port};
  // Written without a leading slash; the server sees the target as "/v1/items".
  request.path = "v1/items";
  return request;
}

// Tests whose handler opens no connection pass port 1 or 2 merely to have a URL; nothing is
// contacted there. Contexts are told apart by their request id.
RequestContext contextTo(std::uint16_t port, Scheme scheme = Scheme::Https) {
  return RequestContext(requestTo("127.0.0.1", port, scheme), std::make_shared<NullListener>());
}

// Stands in for the sender's worker side: performs the context with the worker's manager and hands the
// reply back, as the processor pair's direct connections do.
void performOverNetwork(RequestQueueProcessor& processor, const RequestContext& context,
                        const Manager& manager, const std::string& trustedAuthority,
                        int transferTimeout = 10000, std::function<void(QNetworkReply*)> started = {}) {
  QNetworkRequest request(QUrl(QString::fromStdString(context.url)));
  // With an empty authority the request keeps Qt's default configuration, which does not know the
  // test certificates. That is how a test gets a failing handshake.
  if (!trustedAuthority.empty()) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Replaces the whole list of authorities, so for this request the given certificate is the
    // sole root that counts.
    ssl.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(trustedAuthority)));
    request.setSslConfiguration(ssl);
  }
  // In milliseconds, and counted from the last transferred bytes, not from the start of the
  // request. A server that keeps sending never reaches it.
  request.setTransferTimeout(transferTimeout);
  QNetworkReply* reply = manager->get(request);
  // The manager makes itself the parent of the replies it creates. Detaching the reply leaves the
  // holder as its one owner, so it is not also deleted along with the manager.
  reply->setParent(nullptr);
  // The hook has to run here, because onReplyReady does not return until the reply is gone.
  if (started) started(reply);
  fundamentals::UniqueQtPtr<QNetworkReply> holder(reply);
  // Blocks the worker until the context has been reported and the reply destroyed, and leaves the
  // holder empty. The empty last argument means no ETag suffix.
  processor.onReplyReady(holder, context, {});
}

// The same with a reply whose outcome the test sets; it finishes once the processor waits for it.
void performWithFakeReply(RequestQueueProcessor& processor, const RequestContext& context,
                          const std::function<void(testing::FakeNetworkReply&)>& outcome) {
  auto* reply = new testing::FakeNetworkReply(QUrl(QString::fromStdString(context.url)));
  // Queued, so the outcome runs inside the event loop of onReplyReady, after its handlers are
  // connected. Called directly, `finished` would be emitted before anyone listened and nothing
  // would end that loop. For the same reason the outcome has to finish the reply itself.
  QMetaObject::invokeMethod(
      reply, [reply, outcome] { outcome(*reply); }, Qt::QueuedConnection);
  fundamentals::UniqueQtPtr<QNetworkReply> holder(reply);
  processor.onReplyReady(holder, context, {});
}

// Accepts plain HTTP connections, reads the request and closes the connection without an answer.
class ClosingServer {
 public:
  // Port 0 lets the system choose a free port, which port() then reads back. The socket listens
  // before the thread starts, so a client that connects early waits in the backlog instead of
  // being refused.
  ClosingServer() : socket_(Poco::Net::SocketAddress("127.0.0.1", 0)) {
    thread_ = std::thread([this] { serve(); });
  }
  ~ClosingServer() {
    // The thread sees the flag after its current poll step of 20 ms at most, or after a pending
    // read, which its time-out limits to 2 s.
    stopping_.store(true);
    thread_.join();
  }

  std::uint16_t port() const { return socket_.address().port(); }

 private:
  void serve() {
    // Goes on accepting after the first connection, so a client that tries again meets the same
    // behaviour.
    while (!stopping_.load()) {
      // The time span is given in seconds and microseconds: 20000 microseconds are 20 ms. Polling
      // keeps the thread from blocking in the accept, where it would not see the stop flag.
      if (!socket_.poll(Poco::Timespan(0, 20000), Poco::Net::Socket::SELECT_READ)) continue;
      Poco::Net::StreamSocket connection = socket_.acceptConnection();
      connection.setReceiveTimeout(Poco::Timespan(2, 0));
      char buffer[4096];
      try {
        // The content is ignored, but reading it matters: closing a socket with unread data can
        // reset the connection instead of ending it in order. A client that sends nothing makes
        // this throw after 2 s, and the connection is closed all the same.
        connection.receiveBytes(buffer, sizeof buffer);
      } catch (const Poco::Exception&) {
      }
      connection.close();
    }
  }

  Poco::Net::ServerSocket socket_;
  std::atomic<bool> stopping_{false};
  // Started in the constructor's body, when the socket and the flag that serve() uses already
  // exist.
  std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
std::uint16_t unusedPort() {
  // Binding to port 0 yields a number that is free at this moment, and closing the socket gives it
  // up again. The number has to be read before the close, and callers use it straight away.
  Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
  const std::uint16_t port = socket.address().port();
  socket.close();
  return port;
}

// Holds what the processors and their handlers refer to. A processor is a local of its test, so it
// joins its workers before the pause signal and the collectors are destroyed.
class RequestQueueProcessorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::useTestClientSettings();
    // Comes first, because the certificates are made for this folder's path. Both are created once
    // and shared by the suite's tests.
    folder_ = new QTemporaryDir;
    certificates_ =
        new testing::TestCertificates(testing::makeTestCertificates(folder_->path().toStdString()));
  }
  static void TearDownTestSuite() {
    delete certificates_;
    // Deleting the object also removes the directory from disk, so it goes after the certificates.
    delete folder_;
  }

  // Workers wait briefly, so the tests never wait for the program's 1 s and 2 s steps.
  std::unique_ptr<RequestQueueProcessor> makeProcessor(std::uint64_t workers, PerformHandler perform,
                                                       std::chrono::milliseconds popTimeout = 20ms,
                                                       std::chrono::milliseconds pausedSleep = 20ms) {
    // The workers already run when the two connections below are made. Nothing is missed, because
    // the queue stays empty until the caller has the processor and pushes something.
    auto processor = std::make_unique<RequestQueueProcessor>(
        "Normal", workers, pause_, fundamentals::Optional<BytesPerSecond>(), fundamentals::defaultSteadyClock,
        popTimeout, pausedSleep);
    // The handler needs a plain pointer, since the unique pointer moves to the caller. The
    // connection belongs to the processor itself, so the handler cannot be called after it is
    // gone.
    RequestQueueProcessor* raw = processor.get();
    QObject::connect(
        raw, &RequestQueueProcessor::performRequest, raw,
        [this, raw, perform](const RequestContext& context, const Manager& manager) {
          // The record is made before `perform` runs, so a handler that blocks or throws has still
          // been counted. A test that sees a performance therefore cannot conclude that the
          // handler has returned.
          const std::uint32_t thread = static_cast<std::uint32_t>(service_library::currentThreadId());
          performed_.add({context.request.id, fundamentals::threadName(thread),
                          QThread::currentThread() != QCoreApplication::instance()->thread(), manager.get(),
                          manager->thread() == QThread::currentThread()});
          // Without a handler the context is just recorded: no reply is made and finishedReply is
          // not emitted for it.
          if (perform) perform(*raw, context, manager);
        },
        Qt::DirectConnection);
    // Connected before any receiver a test adds, so it runs first on each emission and has stored
    // its copy even if a later receiver throws.
    QObject::connect(
        raw, &RequestQueueProcessor::finishedReply, raw,
        [this](const RequestContext& context) { finished_.add(context); }, Qt::DirectConnection);
    return processor;
  }

  static PerformHandler overNetwork(std::string authority, int transferTimeout = 10000,
                                    std::function<void(QNetworkReply*)> started = {}) {
    // Captures by value, because the handler runs later on worker threads, when the arguments of
    // this call no longer exist.
    return [authority, transferTimeout, started](RequestQueueProcessor& processor,
                                                 const RequestContext& context, const Manager& manager) {
      performOverNetwork(processor, context, manager, authority, transferTimeout, started);
    };
  }

  static PerformHandler withFakeReply(std::function<void(testing::FakeNetworkReply&)> outcome) {
    return [outcome](RequestQueueProcessor& processor, const RequestContext& context, const Manager&) {
      performWithFakeReply(processor, context, outcome);
    };
  }

  static inline QTemporaryDir* folder_ = nullptr;
  static inline testing::TestCertificates* certificates_ = nullptr;
  // The processor keeps a reference to it, so a test pauses and resumes running workers simply by
  // changing it.
  fundamentals::PauseSignal pause_;
  Collected<Performance> performed_;
  Collected<RequestContext> finished_;
};

TEST_F(RequestQueueProcessorTest, EachWorkerIsNamedAndPerformsOnItsOwnThreadWithItsOwnManager) {
  // Both workers hold their first context until the other has one too, so each performs one.
  std::mutex mutex;
  // Without this meeting point one fast worker could take both contexts, and the test would see a
  // single name.
  std::condition_variable bothStarted;
  int started = 0;
  auto processor = makeProcessor(2, [&](RequestQueueProcessor&, const RequestContext&, const Manager&) {
    std::unique_lock lock(mutex);
    ++started;
    bothStarted.notify_all();
    // The limit matters when just one worker runs: it gives up after 10 s, takes the second
    // context itself, and the comparison of names fails instead of the test hanging.
    bothStarted.wait_for(lock, kPatience, [&] { return started >= 2; });
  });
  processor->pushRequest(contextTo(1));
  processor->pushRequest(contextTo(1));

  const auto performances = performed_.waitFor(2);

  ASSERT_EQ(performances.size(), 2u);
  EXPECT_EQ(processor->numberOfProcessors(), 2u);
  // A set, because either worker may take the first context.
  std::set<std::string> names;
  for (const Performance& performance : performances) {
    names.insert(performance.threadName);
    EXPECT_TRUE(performance.onWorkerThread);
    EXPECT_TRUE(performance.managerLivesThere);
  }
  EXPECT_EQ(names, (std::set<std::string>{"Normal Request Queue Processor [0]",
                                          "Normal Request Queue Processor [1]"}));
  EXPECT_NE(performances[0].manager, performances[1].manager);
}

TEST_F(RequestQueueProcessorTest, ChangingTheNumberOfWorkers) {
  testing::LogCapture capture;
  auto processor = makeProcessor(2, {});
  EXPECT_EQ(capture.count("Starting bandwidth calculation clock."), 1u);

  processor->setNumberOfProcessors(2);
  EXPECT_EQ(processor->numberOfProcessors(), 2u);
  // The shorter text matches both the starting and the stopping message. A count that stays at 1
  // thus shows that the clock was neither stopped nor started again.
  EXPECT_EQ(capture.count("bandwidth calculation clock."), 1u) << "the current count changes nothing";

  processor->setNumberOfProcessors(1);
  EXPECT_EQ(processor->numberOfProcessors(), 1u);
  EXPECT_EQ(capture.count("bandwidth calculation clock."), 1u) << "a smaller count retires the surplus only";
  // Worker [1] was the one retired, so the name checked below has to be that of index 0.
  processor->pushRequest(contextTo(1));
  ASSERT_EQ(performed_.waitFor(1).size(), 1u);
  EXPECT_EQ(performed_.values()[0].threadName, "Normal Request Queue Processor [0]");

  // Indices continue from the remaining worker: from 1 to 3 workers, those with indices 1 and 2
  // are started.
  processor->setNumberOfProcessors(3);
  EXPECT_EQ(processor->numberOfProcessors(), 3u);
  EXPECT_EQ(capture.count("bandwidth calculation clock."), 1u) << "a larger count only adds";
  EXPECT_TRUE(processor->isRunning());
}

TEST_F(RequestQueueProcessorTest, LoweringTheNumberOfWorkersLetsTheirRequestsEndAndReturnsAtOnce) {
  // Each of the three workers stays in its request until the test lets them all go.
  std::mutex mutex;
  std::condition_variable changed;
  // Counts entries and never goes down, so 3 means that the three first requests have all begun.
  int inside = 0;
  bool released = false;
  int leftReleased = 0;
  auto processor = makeProcessor(3, [&](RequestQueueProcessor&, const RequestContext&, const Manager&) {
    std::unique_lock lock(mutex);
    ++inside;
    changed.notify_all();
    // False means the patience ran out, so `leftReleased` counts only requests that ended because
    // the test let them go.
    if (changed.wait_for(lock, kPatience, [&] { return released; })) ++leftReleased;
    changed.notify_all();
  });
  for (int index = 0; index < 3; ++index) processor->pushRequest(contextTo(1));
  {
    std::unique_lock lock(mutex);
    // All three workers must be busy before the resize. An idle one would retire without showing
    // what happens to a request in flight.
    ASSERT_TRUE(changed.wait_for(lock, kPatience, [&] { return inside == 3; }));
  }

  // Retires workers [1] and [2] while they are inside their requests.
  processor->setNumberOfProcessors(1);

  {
    std::lock_guard lock(mutex);
    EXPECT_FALSE(released) << "the call waited for the requests in flight";
    released = true;
  }
  changed.notify_all();
  EXPECT_EQ(processor->numberOfProcessors(), 1u);
  EXPECT_TRUE(processor->isRunning());
  // The retired workers take nothing more; the one that stays takes every later request.
  for (int index = 0; index < 3; ++index) processor->pushRequest(contextTo(1));
  // Three held requests and three later ones. `released` stays true, so the later ones pass
  // through the handler without waiting.
  const auto performances = performed_.waitFor(6);
  ASSERT_EQ(performances.size(), 6u);
  {
    std::unique_lock lock(mutex);
    // Had the resize joined its workers, the held requests would have run out of patience before
    // the release and left uncounted, and the total could not reach 6.
    EXPECT_TRUE(changed.wait_for(lock, kPatience, [&] { return leftReleased == 6; }))
        << "a request was held up until the call returned";
  }
  // The first three entries were recorded before the resize, so those from index 3 on belong to
  // requests pushed after it.
  for (std::size_t index = 3; index < performances.size(); ++index)
    EXPECT_EQ(performances[index].threadName, "Normal Request Queue Processor [0]");
  // Growing again also joins retired workers that have ended by now, and starts a new worker with
  // index 1.
  processor->setNumberOfProcessors(2);
  EXPECT_EQ(processor->numberOfProcessors(), 2u);
}

TEST_F(RequestQueueProcessorTest, TheLimitGivenAtConstructionIsInForce) {
  for (const auto& limit : {fundamentals::Optional<BytesPerSecond>(BytesPerSecond{4000}),
                            fundamentals::Optional<BytesPerSecond>()}) {
    SCOPED_TRACE(limit.hasValue() ? "limited" : "unlimited");
    // No workers are needed, since the constructor itself passes the limit on to the downloader.
    RequestQueueProcessor processor("Game Download", 0, pause_, limit, fundamentals::defaultSteadyClock, 20ms,
                                    20ms);
    EXPECT_EQ(processor.downloader().isBandwidthLimited(), limit.hasValue());
    // The stored limit is read under its mutex, as the processor demands of everyone who touches
    // it.
    std::lock_guard lock(processor.limitMutex());
    EXPECT_EQ(processor.bandwidthLimit().hasValue(), limit.hasValue());
  }
}

TEST_F(RequestQueueProcessorTest, DestroyingAProcessorWhileALimitedReadWaitsEndsThatRead) {
  // One byte per 5 ms: the body would take minutes to read.
  auto processor = std::make_unique<RequestQueueProcessor>(
      "Game Download", 1, pause_, fundamentals::Optional<BytesPerSecond>(BytesPerSecond{200}),
      fundamentals::defaultSteadyClock, 20ms, 20ms);
  // Connected by hand, because the fixture's factory builds processors without a limit.
  QObject::connect(
      processor.get(), &RequestQueueProcessor::performRequest, processor.get(),
      [raw = processor.get()](const RequestContext& context, const Manager&) {
        performWithFakeReply(*raw, context, [](testing::FakeNetworkReply& reply) {
          reply.setStatus(200);
          // 1,048,576 bytes at 200 per second come to roughly 87 minutes, so the read cannot end
          // by itself during the test.
          reply.setBody(QByteArray(1 << 20, 'x'));
          reply.finish();
        });
      },
      Qt::DirectConnection);
  QObject::connect(
      processor.get(), &RequestQueueProcessor::finishedReply, processor.get(),
      [this](const RequestContext& context) { finished_.add(context); }, Qt::DirectConnection);
  Collected<std::uint64_t> read;
  QObject::connect(
      &processor->downloader(), &LimitedDownloader::bytesDownloaded, processor.get(),
      [&read](std::uint64_t bytes) { read.add(bytes); }, Qt::DirectConnection);
  processor->pushRequest(contextTo(1));
  // Makes sure that the destruction meets a worker in the middle of its read, not one that is idle
  // or has yet to start.
  ASSERT_FALSE(read.waitFor(1).empty()) << "the read has begun";

  // Should the destruction hang, the limit is lifted so that the test ends.
  LimitedDownloader* downloader = &processor->downloader();
  std::mutex mutex;
  std::condition_variable changed;
  bool destroyed = false;
  bool rescued = false;
  std::thread rescue([&] {
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, kPatience, [&] { return destroyed; })) {
      rescued = true;
      downloader->setBandwidthLimit(BytesPerSecond{0});
    }
  });
  // The destructor calls stop(), which stops the bandwidth clock before it joins. In the opposite
  // order the join would wait for the slow read.
  processor.reset();
  {
    std::lock_guard lock(mutex);
    // Set under the mutex, so the rescue thread cannot check the flag, miss the notification and
    // then sleep for its full limit.
    destroyed = true;
  }
  changed.notify_all();
  rescue.join();

  // Readable without the lock, because the rescue thread has been joined.
  EXPECT_FALSE(rescued);
  // No wait is needed: the worker reported the interrupted request before the destructor's join
  // returned.
  const auto contexts = finished_.values();
  ASSERT_EQ(contexts.size(), 1u);
  ASSERT_TRUE(contexts[0].error.hasValue());
  EXPECT_EQ(contexts[0].error.value(), ErrorType::BrokenDueToPauseOrAbort);
}

TEST_F(RequestQueueProcessorTest, TheNumberOfWorkersMayChangeFromAnotherThread) {
  // Static, because a Qt message handler is a plain function pointer and its lambda can capture
  // nothing.
  static std::mutex mutex;
  static std::vector<std::string> messages;
  // Qt refuses timers driven from a thread other than their own with a warning. Other warnings are not
  // this test's business: workers that make their first network access managers at the same moment
  // may race in Qt's own type registration and say so.
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& message) {
        if (!message.contains("Timer")) return;
        std::lock_guard lock(mutex);
        messages.push_back(message.toStdString());
      });
  auto processor = makeProcessor(2, {});
  // Joined at once, so the resizes stay one at a time and the checks below see their result.
  std::thread([&] {
    processor->setNumberOfProcessors(1);
    processor->setNumberOfProcessors(3);
  }).join();
  // Restored before the checks, so that a failing one does not leave this handler installed for
  // later tests.
  qInstallMessageHandler(previous);

  EXPECT_EQ(processor->numberOfProcessors(), 3u);
  EXPECT_TRUE(processor->downloader().isBandwidthClockActive());
  std::lock_guard lock(mutex);
  // The streamed part is evaluated only when the check fails, so front() is never called on an
  // empty vector.
  EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(RequestQueueProcessorTest, TheSpeedCalculatorsSpeedIsTheProcessors) {
  auto processor = makeProcessor(0, {});
  std::vector<std::uint64_t> speeds;
  // No receiver object is given and the signal is emitted on this thread, so the lambda runs
  // directly and the vector needs no lock.
  QObject::connect(processor.get(), &RequestQueueProcessor::speedUpdated,
                   [&](BytesPerSecond speed) { speeds.push_back(speed.value); });

  emit processor->speedCalculator().speedUpdated(BytesPerSecond{2048});

  EXPECT_EQ(speeds, std::vector<std::uint64_t>{2048});
}

TEST_F(RequestQueueProcessorTest, TheQueueIsFirstInFirstOutAndAPopWaitsAtMostItsTimeOut) {
  // With no workers the test thread is the one consumer. The processor still counts as running,
  // which matters here: after a stop, a pop returns without waiting for its time-out.
  auto processor = makeProcessor(0, {});
  const RequestContext first = contextTo(1);
  const RequestContext second = contextTo(2);
  processor->pushRequest(first);
  processor->pushRequest(second);
  EXPECT_EQ(processor->queueSize(), 2u);

  // A time-out of zero is enough, because the wait checks the queue before it sleeps.
  EXPECT_EQ(processor->popRequest(0ms).value().request.id, first.request.id);
  EXPECT_EQ(processor->popRequest(0ms).value().request.id, second.request.id);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(processor->popRequest(50ms).hasValue());
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 50ms);
  EXPECT_LT(waited, 1s);
}

TEST_F(RequestQueueProcessorTest, APopReturnsAsSoonAsAContextIsPushed) {
  auto processor = makeProcessor(0, {});
  const RequestContext context = contextTo(1);
  std::thread pusher([&] {
    std::this_thread::sleep_for(20ms);
    processor->pushRequest(context);
  });
  const auto start = std::chrono::steady_clock::now();
  // The push comes after about 20 ms, far below the 5 s limit, so a short wait shows that the push
  // wakes the waiting pop.
  const auto popped = processor->popRequest(5s);
  pusher.join();
  ASSERT_TRUE(popped.hasValue());
  EXPECT_EQ(popped.value().request.id, context.request.id);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(RequestQueueProcessorTest, NothingIsPerformedWhilePausedAndEverythingAfterwards) {
  // Set before the worker exists, so the worker begins in its paused wait and leaves the context
  // in the queue.
  pause_.paused = true;
  auto processor = makeProcessor(1, {});
  processor->pushRequest(contextTo(1));
  // More than seven paused steps of 20 ms, so the worker has had several chances to take the
  // context wrongly.
  std::this_thread::sleep_for(150ms);
  EXPECT_TRUE(performed_.values().empty());
  EXPECT_EQ(processor->queueSize(), 1u);

  pause_.paused = false;
  EXPECT_EQ(performed_.waitFor(1).size(), 1u);
  EXPECT_EQ(processor->queueSize(), 0u);
}

TEST_F(RequestQueueProcessorTest, AContextTakenAfterThePauseBeganGoesBackIntoTheQueue) {
  // The worker sits in its queue wait when the pause begins, so it takes the context while paused.
  auto processor = makeProcessor(1, {}, 300ms, 20ms);
  // Gives the worker time to enter its queue wait of 300 ms before the pause begins.
  std::this_thread::sleep_for(50ms);
  pause_.paused = true;
  const RequestContext first = contextTo(1);
  const RequestContext second = contextTo(2);
  processor->pushRequest(first);
  processor->pushRequest(second);
  std::this_thread::sleep_for(150ms);
  EXPECT_TRUE(performed_.values().empty());
  // The worker took the first context, saw the pause and pushed it back, and then stayed in its
  // paused wait. Both are queued again by now.
  EXPECT_EQ(processor->queueSize(), 2u);

  pause_.paused = false;
  const auto performances = performed_.waitFor(2);
  ASSERT_EQ(performances.size(), 2u);
  // Compared as a set, because a context that is put back goes to the end of the queue: first,
  // second may become second, first.
  std::set<std::uint64_t> ids{performances[0].requestId, performances[1].requestId};
  EXPECT_EQ(ids, (std::set<std::uint64_t>{first.request.id, second.request.id}));
}

TEST_F(RequestQueueProcessorTest, StopEndsIdleAndPausedWorkersWithinOneStep) {
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "idle");
    pause_.paused = paused;
    auto processor = makeProcessor(2, {}, 100ms, 100ms);
    processor->pushRequest(contextTo(1));  // kept while paused, performed otherwise
    // Lets the workers settle into their waits, so that stop() has to get them out again.
    std::this_thread::sleep_for(30ms);

    const auto start = std::chrono::steady_clock::now();
    processor->stop();
    // The two workers' waits of up to 100 ms run at the same time, so they do not add up. The rest
    // of the bound is slack for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 600ms);
    EXPECT_FALSE(processor->isRunning());
    EXPECT_EQ(processor->numberOfProcessors(), 0u);
  }
}

TEST_F(RequestQueueProcessorTest, DestroyingAPausedProcessorDropsItsQueueWithoutPerformingIt) {
  pause_.paused = true;
  auto processor = makeProcessor(1, {});
  for (int i = 0; i < 3; ++i) processor->pushRequest(contextTo(1));

  const auto start = std::chrono::steady_clock::now();
  processor.reset();

  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  // The workers have been joined, so these empty lists are final.
  EXPECT_TRUE(performed_.values().empty());
  EXPECT_TRUE(finished_.values().empty());
}

TEST_F(RequestQueueProcessorTest, EveryWorkersManagerIsReleasedWhenTheWorkerEnds) {
  auto processor = makeProcessor(2, {});
  processor->pushRequest(contextTo(1));
  ASSERT_EQ(performed_.waitFor(1).size(), 1u);
  // Taken while the worker still runs and holds its manager. The QPointer turns null when the
  // manager is destroyed, which the bare pointer could not show.
  const QPointer<QNetworkAccessManager> manager(performed_.values()[0].manager);

  // Returns after joining the thread. The manager released with deleteLater is destroyed as that
  // thread ends, so the pointer can be checked at once.
  processor->stop();

  EXPECT_TRUE(manager.isNull());
}

struct StatusCase {
  int status;
  std::string body;
  HttpStatusCode expected;
};

TEST_F(RequestQueueProcessorTest, TheReplyOfTheServerBecomesTheResponse) {
  const StatusCase cases[] = {{200, "hello", HttpStatusCode::Ok},
                              {404, "missing", HttpStatusCode::NotFound},
                              {503, "busy", HttpStatusCode::ServiceUnavailable}};
  for (const StatusCase& statusCase : cases) {
    SCOPED_TRACE(statusCase.status);
    testing::HttpsTestServer server(*certificates_, 0, {statusCase.status, statusCase.body});
    auto processor = makeProcessor(1, overNetwork(certificates_->authorityCertificate));
    const RequestContext sent = contextTo(server.port());

    processor->pushRequest(sent);

    const auto contexts = finished_.waitFor(1);
    ASSERT_EQ(contexts.size(), 1u);
    const RequestContext& context = contexts[0];
    EXPECT_EQ(context.request.id, sent.request.id);
    // Compares shared pointers: the context has to come back with the very same listener, not an
    // equal one.
    EXPECT_EQ(context.listener, sent.listener);
    EXPECT_EQ(context.response.requestId, sent.request.id);
    ASSERT_TRUE(context.response.statusCode.hasValue());
    EXPECT_EQ(context.response.statusCode.value(), statusCase.expected);
    EXPECT_EQ(context.response.content.toStdString(), statusCase.body);
    // A status such as 404 or 503 is an answer of the server. It belongs in the response and does
    // not count as an error of the context.
    EXPECT_FALSE(context.error.hasValue());
    const auto contentType = context.response.headers.find("content-type");
    ASSERT_NE(contentType, context.response.headers.end());
    EXPECT_EQ(contentType->second, "text/plain");
    const auto contentLength = context.response.headers.find("Content-Length");
    ASSERT_NE(contentLength, context.response.headers.end());
    // The length in bytes, for example 5 for "hello".
    EXPECT_EQ(contentLength->second, std::to_string(statusCase.body.size()));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/v1/items");
    finished_.clear();
  }
}

TEST_F(RequestQueueProcessorTest, ARefusedConnectionIsAServerProblem) {
  testing::LogCapture capture;
  auto processor = makeProcessor(1, overNetwork(certificates_->authorityCertificate));
  const RequestContext sent = contextTo(unusedPort());

  processor->pushRequest(sent);

  const auto contexts = finished_.waitFor(1);
  ASSERT_EQ(contexts.size(), 1u);
  ASSERT_TRUE(contexts[0].error.hasValue());
  EXPECT_EQ(contexts[0].error.value(), ErrorType::ServerProblemError);
  EXPECT_FALSE(contexts[0].response.statusCode.hasValue());
  // In Qt, network error code 1 is ConnectionRefusedError. The message is expected to quote the
  // masked URL.
  EXPECT_EQ(
      capture.count("Request URL '" + sent.maskedUrl + "', reply ID " + std::to_string(sent.request.id) +
                    " had an error, Qt error code 1 in the 'Normal' processor."),
      1u);
}

TEST_F(RequestQueueProcessorTest, AnUntrustedServerCertificateFailsTheHandshake) {
  testing::HttpsTestServer server(*certificates_, 0, {200, "never read"});
  testing::LogCapture capture;
  auto processor = makeProcessor(1, overNetwork(""));
  const RequestContext sent = contextTo(server.port());

  processor->pushRequest(sent);

  const auto contexts = finished_.waitFor(1);
  ASSERT_EQ(contexts.size(), 1u);
  ASSERT_TRUE(contexts[0].error.hasValue());
  EXPECT_EQ(contexts[0].error.value(), ErrorType::ServerProblemError);
  EXPECT_TRUE(contexts[0].response.content.isEmpty());
  const std::string id = std::to_string(sent.request.id);
  // The searched text ends before the list of codes, so it matches whichever certificate errors Qt
  // reports.
  EXPECT_EQ(capture.count("Reply ID " + id + " had an SSL error, Qt SSL error codes '"), 1u);
  // Code 6 is Qt's SslHandshakeFailedError, the network error that follows the SSL errors.
  EXPECT_EQ(capture.count("reply ID " + id + " had an error, Qt error code 6 in the 'Normal' processor."),
            1u);
}

TEST_F(RequestQueueProcessorTest, ATransferTimeOutIsATimeout) {
  testing::HttpsTestServer server(*certificates_, 0, {.hold = true});
  // 200 ms without any data ends the request, while the server keeps the connection open.
  auto processor = makeProcessor(1, overNetwork(certificates_->authorityCertificate, 200));

  processor->pushRequest(contextTo(server.port()));

  const auto contexts = finished_.waitFor(1);
  ASSERT_EQ(contexts.size(), 1u);
  ASSERT_TRUE(contexts[0].error.hasValue());
  // The network layer cancels the reply at its transfer time-out; nobody here aborted it.
  EXPECT_EQ(contexts[0].error.value(), ErrorType::Timeout);
  // Only the processor's own abort check sets this flag. It tells such an abort from a
  // cancellation by the network layer.
  EXPECT_FALSE(contexts[0].replyAborted);
  EXPECT_FALSE(contexts[0].response.statusCode.hasValue());
}

TEST_F(RequestQueueProcessorTest, ARequestMarkedAbortedOrPausedAbortsItsRunningReply) {
  for (const bool aborted : {true, false}) {
    SCOPED_TRACE(aborted ? "aborted" : "paused");
    testing::HttpsTestServer server(*certificates_, 0, {.hold = true});
    // The transfer time-out, far behind the abort, only keeps a reply that is never aborted from
    // holding the test.
    auto processor = makeProcessor(1, overNetwork(certificates_->authorityCertificate, 8000));
    const RequestContext sent = contextTo(server.port());
    processor->pushRequest(sent);
    // The server has the request, so the mark below meets a reply in flight and not a context
    // still in the queue.
    ASSERT_EQ(server.waitForRequests(1, kPatience).size(), 1u);

    const auto marked = std::chrono::steady_clock::now();
    {
      // The worker reads the two flags under this same lock. `sent` is a copy of the context, yet
      // marking it reaches the worker, because both copies point to one processing state.
      const auto lock = sent.request.processingState->lock();
      if (aborted) sent.request.processingState->setAborted(true);
      if (!aborted) sent.request.processingState->setPaused(true);
    }

    const auto contexts = finished_.waitFor(1);
    ASSERT_EQ(contexts.size(), 1u);
    // Ended by the abort, long before the transfer time-out could have ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - marked, 5s);
    ASSERT_TRUE(contexts[0].error.hasValue());
    EXPECT_EQ(contexts[0].error.value(), ErrorType::BrokenDueToPauseOrAbort);
    // The worker looks every 100 ms and sets this flag just before it aborts the reply.
    EXPECT_TRUE(contexts[0].replyAborted);
    finished_.clear();
  }
}

TEST_F(RequestQueueProcessorTest, StopAbortsTheReplyOfAServerThatTricklesForEver) {
  // Every byte starts the network layer's transfer time-out again, so only the abort ends this reply.
  auto server = std::make_unique<testing::HttpsTestServer>(
      *certificates_, 0, testing::ServerAnswer{.status = 200, .trickle = 50ms});
  // A byte arrives every 50 ms, so the 1000 ms without data are never reached.
  auto processor = makeProcessor(1, overNetwork(certificates_->authorityCertificate, 1000));
  processor->pushRequest(contextTo(server->port()));
  ASSERT_EQ(server->waitForRequests(1, kPatience).size(), 1u);

  // Ends the trickle if stop has not returned in time, so that a stop that waits for the reply returns.
  std::promise<void> stopped;
  std::thread watchdog([&server, returned = stopped.get_future()] {
    // Destroying the server ends the connection and with it the reply. The emptied pointer then
    // tells the test that stop() took longer than 5 s.
    if (returned.wait_for(5s) != std::future_status::ready) server.reset();
  });
  processor->stop();
  stopped.set_value();
  // The watchdog may reset `server`, so the pointer is read only after this join.
  watchdog.join();

  EXPECT_NE(server, nullptr) << "stop waited for the trickling reply";
  const auto contexts = finished_.values();
  ASSERT_EQ(contexts.size(), 1u);
  ASSERT_TRUE(contexts[0].error.hasValue());
  EXPECT_EQ(contexts[0].error.value(), ErrorType::BrokenDueToPauseOrAbort);
}

TEST_F(RequestQueueProcessorTest, TheErrorTextOfAReplyQuotesTheMaskedUrl) {
  testing::HttpsTestServer server(*certificates_, 0, {404, "missing"});
  lum::testing::RegisteredChannels channel({"HttpTraffic"});
  testing::LogCapture capture;
  auto processor = makeProcessor(1, overNetwork(certificates_->authorityCertificate));
  RequestContext sent = contextTo(server.port());
  sent.request.query.add("token", "first-secret-value");
  // The URL texts were made when the context was constructed. Without this refresh the request
  // would go out without the token, and the search for its value would prove nothing.
  sent.updateUrlTexts();

  processor->pushRequest(sent);

  ASSERT_EQ(finished_.waitFor(1).size(), 1u);
  EXPECT_EQ(capture.count("Additional details about error code from reply with ID " +
                          std::to_string(sent.request.id) + ": Error transferring " + sent.maskedUrl +
                          " - server replied: "),
            1u);
  // Covers all captured log text, not just the one message above.
  EXPECT_EQ(capture.count("first-secret-value"), 0u);
}

TEST_F(RequestQueueProcessorTest, AConnectionClosedWhileRunningIsBrokenByPauseOrAbort) {
  ClosingServer server;
  auto processor = makeProcessor(1, overNetwork(""));

  // Plain HTTP, so the connection breaks after the request was read and not during a TLS
  // handshake.
  processor->pushRequest(contextTo(server.port(), Scheme::Http));

  const auto contexts = finished_.waitFor(1);
  ASSERT_EQ(contexts.size(), 1u);
  ASSERT_TRUE(contexts[0].error.hasValue());
  // Nobody stopped the processor or marked the request here; a connection the server closes
  // without an answer gets this same error type.
  EXPECT_EQ(contexts[0].error.value(), ErrorType::BrokenDueToPauseOrAbort);
}

TEST_F(RequestQueueProcessorTest, TheReplyIsDestroyedBeforeTheWorkerGoesOn) {
  Collected<bool> destroyed;
  auto processor =
      makeProcessor(1, [&](RequestQueueProcessor& processor, const RequestContext& context, const Manager&) {
        auto* reply = new testing::FakeNetworkReply;
        const QPointer<QNetworkReply> watched(reply);
        QMetaObject::invokeMethod(
            reply,
            [reply] {
              reply->setStatus(200);
              reply->finish();
            },
            Qt::QueuedConnection);
        fundamentals::UniqueQtPtr<QNetworkReply> holder(reply);
        processor.onReplyReady(holder, context, {});
        // Evaluated on the worker right after the call returns: the QPointer shows that the object
        // is gone, and the empty holder shows that ownership was given up.
        destroyed.add(watched.isNull() && !holder);
      });

  processor->pushRequest(contextTo(1));

  const auto results = destroyed.waitFor(1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0]);
  // Needs no wait, because the context is reported before the reply is destroyed.
  EXPECT_EQ(finished_.values().size(), 1u);
}

TEST_F(RequestQueueProcessorTest, ANetworkTimeOutIsATimeout) {
  auto processor = makeProcessor(1, withFakeReply([](testing::FakeNetworkReply& reply) {
                                   // The error is raised before the reply finishes, so it is
                                   // already in place when the context is filled.
                                   reply.failWith(QNetworkReply::TimeoutError, "Connection timed out");
                                   reply.finish();
                                 }));

  processor->pushRequest(contextTo(1));

  const auto contexts = finished_.waitFor(1);
  ASSERT_EQ(contexts.size(), 1u);
  ASSERT_TRUE(contexts[0].error.hasValue());
  EXPECT_EQ(contexts[0].error.value(), ErrorType::Timeout);
}

TEST_F(RequestQueueProcessorTest, ARedirectDuringTheReplyIsWhatTheFinishedContextCarries) {
  auto processor = makeProcessor(1, withFakeReply([](testing::FakeNetworkReply& reply) {
                                   // The handler for redirects changes the same context object
                                   // that is reported later, so the new address has to arrive
                                   // before finish().
                                   reply.redirectTo(QUrl("https://mirror.example.org/v2/items"));
                                   reply.setStatus(200);
                                   reply.finish();
                                 }));
  const RequestContext sent = contextTo(1);

  processor->pushRequest(sent);

  const auto contexts = finished_.waitFor(1);
  ASSERT_EQ(contexts.size(), 1u);
  EXPECT_EQ(contexts[0].url, "https://mirror.example.org/v2/items");
  EXPECT_EQ(contexts[0].maskedUrl, "https://mirror.example.org/v2/items");
  // The hash still belongs to the address first asked for: a redirect changes where the reply
  // comes from, not which cache entry the request has.
  EXPECT_EQ(contexts[0].eTag.value().requestUrlHash, sent.eTag.value().requestUrlHash);
}

TEST_F(RequestQueueProcessorTest, AnExceptionOutOfPerformRequestIsLoggedAndTheWorkerGoesOn) {
  testing::LogCapture capture;
  std::atomic<bool> first{true};
  auto processor =
      makeProcessor(1, [&](RequestQueueProcessor& processor, const RequestContext& context, const Manager&) {
        // exchange() returns true for the first context alone. It throws before a reply exists, so
        // the worker's own catch logs it and finishedReply is not emitted for that context.
        if (first.exchange(false)) throw std::runtime_error("no reply today");
        performWithFakeReply(processor, context, [](testing::FakeNetworkReply& reply) {
          reply.setStatus(204);
          reply.finish();
        });
      });
  const RequestContext failing = contextTo(1);
  const RequestContext next = contextTo(2);

  processor->pushRequest(failing);
  processor->pushRequest(next);

  const auto contexts = finished_.waitFor(1);
  ASSERT_EQ(contexts.size(), 1u);
  EXPECT_EQ(contexts[0].request.id, next.request.id);
  // The text has to match the processor's log message letter for letter, so the two change
  // together.
  EXPECT_EQ(capture.count("There was an unhanded exception while performing the request '" +
                          failing.maskedUrl + "' in the 'Normal' processor. no reply today"),
            1u);
}

TEST_F(RequestQueueProcessorTest, AFailingReceiverOfFinishedReplyHearsOfTheContextOnlyOnce) {
  testing::LogCapture capture;
  auto processor = makeProcessor(1, withFakeReply([](testing::FakeNetworkReply& reply) {
                                   reply.setStatus(200);
                                   reply.finish();
                                 }));
  std::atomic<int> calls{0};
  QObject::connect(
      processor.get(), &RequestQueueProcessor::finishedReply, processor.get(),
      [&](const RequestContext&) {
        // Throws inside the reply's finished signal. The processor keeps the exception until its
        // event loops are done and does not report the context again, since it was marked as
        // reported beforehand.
        if (calls.fetch_add(1) == 0) throw std::runtime_error("receiver failed");
      },
      Qt::DirectConnection);
  const RequestContext failing = contextTo(1);
  const RequestContext next = contextTo(2);

  processor->pushRequest(failing);
  processor->pushRequest(next);

  const auto contexts = finished_.waitFor(2);
  ASSERT_EQ(contexts.size(), 2u);
  EXPECT_EQ(contexts[0].request.id, failing.request.id);
  EXPECT_EQ(contexts[1].request.id, next.request.id);
  // Joining the workers makes the count final and ensures that no receiver touches `calls` after
  // it goes out of scope.
  processor->stop();  // the failing receiver runs after the collector
  // One call for each context; a second report of the failing one would make it 3.
  EXPECT_EQ(calls.load(), 2);
  EXPECT_EQ(capture.count("while performing request (requestId: " + std::to_string(failing.request.id) +
                          ") for URL '" + failing.maskedUrl + "'"),
            1u);
}

}  // namespace
}  // namespace lum::http::internals
