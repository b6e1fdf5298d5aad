#include "telemetry/problem_reports/problem_report_sender.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/error_handling/traced_error.h"
#include "foundation/fundamentals/wait_until.h"
#include "foundation/strings/json_to_string.h"
#include "foundation/strings/mask_for_log.h"
#include "telemetry/problem_reports/problem_report_test_support.h"
#include "telemetry/problem_reports/report_defaults.h"
#include "tests/support/log_capture.h"

namespace lum::problem_reports {
namespace {

using namespace std::chrono_literals;
using testing::TestReport;

// A reply that finishes when the test says so, with the error, status and body it is given.
class FakeReply final : public QNetworkReply {
 public:
  explicit FakeReply(const QNetworkRequest& request) {
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::PostOperation);
    open(QIODevice::ReadOnly);
  }

  void finish(NetworkError error, int status, const QByteArray& body = {}) {
    body_ = body;
    if (status != 0) setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    if (error != NoError) {
      setError(error, "Something went wrong");
      emit errorOccurred(error);
    }
    setFinished(true);
    emit finished();
  }

  void abort() override {}
  qint64 bytesAvailable() const override { return body_.size() + QNetworkReply::bytesAvailable(); }

 protected:
  qint64 readData(char* data, qint64 size) override {
    const qint64 count = std::min<qint64>(size, body_.size());
    std::copy_n(body_.constData(), count, data);
    body_.remove(0, static_cast<int>(count));
    return count;
  }

 private:
  QByteArray body_;
};

struct PostedRequest {
  QNetworkRequest request;
  QByteArray body;
  QPointer<FakeReply> reply;
};

class FakeNetwork final : public NetworkAccessManager {
 public:
  explicit FakeNetwork(std::vector<PostedRequest>& posted) : posted_(posted) {}
  fundamentals::UniqueQtPtr<QNetworkReply> post(const QNetworkRequest& request, const QByteArray& body) override {
    auto* reply = new FakeReply(request);
    posted_.push_back({request, body, reply});
    return fundamentals::UniqueQtPtr<QNetworkReply>(reply);
  }

 private:
  std::vector<PostedRequest>& posted_;
};

class ManualClock final : public fundamentals::SteadyClock {
 public:
  time_point now() const override { return current; }
  time_point current{std::chrono::hours(1)};
};

const std::string kEndpoint = std::string("https://collector.test:8443/clients/") + LUM_CLIENT_ID + "/events";

class ProblemReportSenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::isolateFromStoreClient(); }
  void SetUp() override { setReportDefaults("ZODazodezar", "beta"); }
  void TearDown() override { internals::clearReportDefaults(); }

  std::unique_ptr<ProblemReportSender> makeSender(bool enabled = true, QString baseUrl = "https://collector.test:8443") {
    return std::make_unique<ProblemReportSender>(
        enabled, [baseUrl] { return baseUrl; }, std::make_unique<FakeNetwork>(posted), clock);
  }

  // Pumps this thread's events until nothing is pending, as the crash path does.
  static void waitUntilNothingPending(ProblemReportSender& sender) {
    fundamentals::waitUntil(
        [&sender] {
          QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
          return sender.pendingReplyCount() == 0;
        },
        fundamentals::defaultSteadyClock, 1ms, 5s);
  }

  std::vector<PostedRequest> posted;
  ManualClock clock;
};

TEST_F(ProblemReportSenderTest, AReportIsPostedOnTheSendersThreadAndA204EndsIt) {
  lum::testing::LogCapture capture;
  auto sender = makeSender();
  sender->registerValueProvider("User-Agent", [] { return fundamentals::Optional<std::string>("Agent/1.0"); });
  sender->registerValueProvider("X-Nothing", [] { return fundamentals::Optional<std::string>(); });
  const TestReport report("crash", "freeze");

  ASSERT_TRUE(sender->sendReport(report));
  // Queued but not yet posted: already pending.
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(sender->pendingReplyCount(), 1u);

  QCoreApplication::processEvents();
  ASSERT_EQ(posted.size(), 1u);
  const QNetworkRequest& request = posted[0].request;
  EXPECT_EQ(request.url().toString().toStdString(), kEndpoint);
  EXPECT_EQ(request.rawHeader("Content-Type"), "application/json");
  EXPECT_EQ(request.rawHeader("User-Agent"), "Agent/1.0");
  EXPECT_FALSE(request.hasRawHeader("X-Nothing"));
  EXPECT_EQ(request.header(QNetworkRequest::ContentLengthHeader).toInt(), posted[0].body.size());
  EXPECT_EQ(posted[0].body.toStdString(), json::toString(report.toJson()));
  EXPECT_EQ(sender->pendingReplyCount(), 1u);

  posted[0].reply->finish(QNetworkReply::NoError, 204);
  waitUntilNothingPending(*sender);
  EXPECT_TRUE(capture.contains("Scheduling problem report freeze (type crash)."));
  EXPECT_TRUE(capture.contains("Received problem report response '204 - No Content' with the body ''."));
  EXPECT_TRUE(capture.contains("Successfully sent problem report 'freeze (type crash)'."));
  EXPECT_FALSE(capture.contains("Failed to send problem report"));
}

TEST_F(ProblemReportSenderTest, AnythingButA204WithoutErrorIsLoggedAsAFailure) {
  struct Case {
    QNetworkReply::NetworkError error;
    int status;
    std::string line;
  };
  const std::string prefix = "Failed to send problem report 'freeze (type crash)'. The server replied with ";
  const Case cases[] = {
      {QNetworkReply::NoError, 200, prefix + "0 (Unknown error) and the HTTP status code 200 - OK."},
      {QNetworkReply::ConnectionRefusedError, 204,
       prefix + "1 (Something went wrong) and the HTTP status code 204 - No Content."},
      {QNetworkReply::HostNotFoundError, 0, prefix + "3 (Something went wrong) and the HTTP status code <NULL>."},
  };
  for (const Case& c : cases) {
    posted.clear();
    lum::testing::LogCapture capture;
    auto sender = makeSender();
    ASSERT_TRUE(sender->sendReport(TestReport("crash", "freeze")));
    QCoreApplication::processEvents();
    ASSERT_EQ(posted.size(), 1u);
    posted[0].reply->finish(c.error, c.status, "{\"error\":1}");
    waitUntilNothingPending(*sender);
    EXPECT_EQ(capture.count(c.line), 1u) << c.line;
    EXPECT_FALSE(capture.contains("Successfully sent problem report"));
  }
}

TEST_F(ProblemReportSenderTest, OneReportOfAKindPassesPerInterval) {
  lum::testing::LogCapture capture;
  auto sender = makeSender();
  EXPECT_TRUE(sender->sendReport(TestReport("crash", "freeze")));
  clock.current += 599s;
  EXPECT_FALSE(sender->sendReport(TestReport("crash", "freeze")));
  EXPECT_TRUE(capture.contains(
      "Discarding the problem report, 'freeze (type crash)', because 599s has elapsed since sending the last "
      "report."));
  // Another kind has its own limit.
  EXPECT_TRUE(sender->sendReport(TestReport("crash", "hang")));
  clock.current += 1s;
  EXPECT_TRUE(sender->sendReport(TestReport("crash", "freeze")));
  EXPECT_EQ(sender->pendingReplyCount(), 3u);
}

TEST_F(ProblemReportSenderTest, VetoedOrUnbuildableReportsAreNotPostedAndUseUpNoLimit) {
  lum::testing::LogCapture capture;
  auto sender = makeSender();
  EXPECT_FALSE(sender->sendReport(TestReport("crash", "freeze", TestReport::Details::kWritten, false)));
  EXPECT_TRUE(capture.contains("Not sending the problem report as the report determined it should not be sent."));
  EXPECT_FALSE(sender->sendReport(TestReport("crash", "freeze", TestReport::Details::kStandardFailure)));
  EXPECT_TRUE(capture.contains("Failed to schedule problem report."));
  EXPECT_EQ(sender->pendingReplyCount(), 0u);
  QCoreApplication::processEvents();
  EXPECT_TRUE(posted.empty());

  EXPECT_TRUE(sender->sendReport(TestReport("crash", "freeze")));
  QCoreApplication::processEvents();
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(ProblemReportSenderTest, AnOptedOutSenderPostsNothing) {
  lum::testing::LogCapture capture;
  auto sender = makeSender(false);
  EXPECT_FALSE(sender->sendReport(TestReport("crash", "freeze")));
  EXPECT_TRUE(capture.contains("Not sending the problem report as the user has disabled sending reports."));
  EXPECT_EQ(sender->pendingReplyCount(), 0u);
  QCoreApplication::processEvents();
  EXPECT_TRUE(posted.empty());
}

TEST_F(ProblemReportSenderTest, ProvidersAreRegisteredOncePerNameAndSecretsAreMaskedInTheLog) {
  lum::testing::LogCapture capture;
  auto sender = makeSender();
  const std::string token = "Bearer abcdefghijklmnopqrstuvwxyz";
  sender->registerValueProvider("Authorization", [token] { return fundamentals::Optional<std::string>(token); });
  try {
    sender->registerValueProvider("Authorization", [] { return fundamentals::Optional<std::string>(); });
    ADD_FAILURE() << "registered twice";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "The key 'Authorization' already has a registered value provider.");
  }
  try {
    sender->unregisterValueProvider("User-Agent");
    ADD_FAILURE() << "unregistered an unknown name";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "The key 'User-Agent' is not registered to a value provider.");
  }

  ASSERT_TRUE(sender->sendReport(TestReport("crash", "freeze")));
  QCoreApplication::processEvents();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].request.rawHeader("Authorization").toStdString(), token);
  EXPECT_TRUE(capture.contains("'Authorization: " + fundamentals::maskForLog(token) + "'"));
  EXPECT_FALSE(capture.contains("abcdefghijklmnop"));

  sender->unregisterValueProvider("Authorization");
  clock.current += 600s;
  posted[0].reply->finish(QNetworkReply::NoError, 204);
  waitUntilNothingPending(*sender);
  ASSERT_TRUE(sender->sendReport(TestReport("crash", "freeze")));
  QCoreApplication::processEvents();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_FALSE(posted[1].request.hasRawHeader("Authorization"));
}

TEST_F(ProblemReportSenderTest, AnUnconfiguredHostFailsBeforeAnyPost) {
  lum::testing::LogCapture capture;
  auto sender = makeSender(true, "https://");
  ASSERT_TRUE(sender->sendReport(TestReport("crash", "freeze")));
  QCoreApplication::processEvents();
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(sender->pendingReplyCount(), 0u);
  EXPECT_TRUE(capture.contains("Failed to send problem report 'freeze (type crash)'."));
}

TEST_F(ProblemReportSenderTest, AReportScheduledOnAnotherThreadIsPendingUntilPostedAndAnswered) {
  auto sender = makeSender();
  bool scheduled = false;
  std::thread other([&] { scheduled = sender->sendReport(TestReport("crash", "freeze")); });
  other.join();
  ASSERT_TRUE(scheduled);
  EXPECT_EQ(sender->pendingReplyCount(), 1u);
  QCoreApplication::processEvents();
  ASSERT_EQ(posted.size(), 1u);
  posted[0].reply->finish(QNetworkReply::NoError, 204);
  waitUntilNothingPending(*sender);
}

TEST_F(ProblemReportSenderTest, ASenderDestroyedWithAPendingReplyStopsItsTask) {
  lum::testing::LogCapture capture;
  auto sender = makeSender();
  ASSERT_TRUE(sender->sendReport(TestReport("crash", "freeze")));
  QCoreApplication::processEvents();
  ASSERT_EQ(posted.size(), 1u);
  sender.reset();
  EXPECT_TRUE(posted[0].reply.isNull());
  EXPECT_TRUE(capture.contains("Aborted clearing problem reports remaining statuses will be unknown."));
  EXPECT_FALSE(capture.contains("Timed-out waiting"));
}

TEST_F(ProblemReportSenderTest, ReinitialisingKeepsTheOldSenderAliveForItsUsers) {
  ProblemReportSender::initialise(true, [] { return QString("https://collector.test"); }, "beta", "ZODazodezar");
  const std::shared_ptr<ProblemReportSender> first = currentSender();
  ASSERT_NE(first, nullptr);
  first->registerValueProvider("User-Agent", [] { return fundamentals::Optional<std::string>("Agent/1.0"); });

  ProblemReportSender::initialise(false, [] { return QString("https://collector.test"); }, "beta", "ZODazodezar");
  const std::shared_ptr<ProblemReportSender> second = currentSender();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(first->pendingReplyCount(), 0u);
  EXPECT_NO_THROW(first->unregisterValueProvider("User-Agent"));

  shutdownSender();
  EXPECT_EQ(currentSender(), nullptr);
  EXPECT_EQ(second.use_count(), 1);
}

TEST_F(ProblemReportSenderTest, TheProcessWideSenderIsTheHttpClientsHeaderValueRegistry) {
  ProblemReportSender::initialise(true, [] { return QString("https://collector.test"); }, "beta", "ZODazodezar");
  const std::shared_ptr<http::HeaderValueRegistry> registry = http::currentHeaderValueRegistry();
  EXPECT_EQ(registry, std::shared_ptr<http::HeaderValueRegistry>(currentSender()));
  ASSERT_NE(registry, nullptr);
  registry->registerValueProvider("Authorization", [] { return fundamentals::Optional<std::string>("Bearer x"); });
  EXPECT_THROW(currentSender()->registerValueProvider("Authorization", {}), error_handling::TracedError);

  shutdownSender();
  EXPECT_EQ(http::currentHeaderValueRegistry(), nullptr);
}

TEST_F(ProblemReportSenderTest, AReplyDroppedBecauseOneOfTheSameReportIsPendingIsAWarning) {
  auto sender = makeSender();
  lum::testing::LogCapture capture;
  ASSERT_TRUE(sender->sendReport(TestReport("crash", "freeze")));
  QCoreApplication::processEvents();
  clock.current += kReportInterval;
  ASSERT_TRUE(sender->sendReport(TestReport("crash", "freeze")));
  QCoreApplication::processEvents();
  ASSERT_EQ(posted.size(), 2u);

  const std::string dropped =
      "Dropping the reply of problem report 'freeze (type crash)' because a reply to the same report is still "
      "pending.";
  std::size_t warnings = 0;
  for (const auto& line : capture.lines()) {
    if (line.text.find(dropped) != std::string::npos && line.priority == Poco::Message::PRIO_WARNING) ++warnings;
  }
  EXPECT_EQ(warnings, 1u) << ::testing::PrintToString(capture.texts());
  posted[0].reply->finish(QNetworkReply::NoError, 204);
  waitUntilNothingPending(*sender);
}

}  // namespace
}  // namespace lum::problem_reports
