/*
 * Tests the sending of crash reports against local servers, from the chosen report kind to the end
 * of the wait. The fixture loads one test CA for the suite and shuts the sender down after each
 * test, while each test points a new sender at its own port. Where the length of the wait matters,
 * a fake clock and sleeper replace real time. The creation of a missing sender is checked in a
 * child process, since it depends on process-wide state.
 */
#include "prelauncher/crash/internal/crash_report.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "http/certificates/certificates.h"
#include "telemetry/problem_reports/problem_report_sender.h"
#include "tests/servers/https_test_server.h"
#include "tests/support/log_capture.h"

namespace lum::crash_handling {
namespace {

using CrashType = CrashHandler::CrashType;
using std::chrono::milliseconds;
using testing::HttpsTestServer;
using testing::RecordedRequest;

// A steady clock that only the test's sleeper moves.
class FakeSteadyClock final : public fundamentals::SteadyClock {
 public:
  time_point now() const override { return now_; }
  void advance(std::chrono::nanoseconds by) { now_ += by; }

 private:
  // Starts at the clock's epoch and keeps its value between tests, so a test compares against a
  // reading taken at its start.
  time_point now_{};
};

// A function-local static, because the sleepers below are plain functions that carry no state and
// still have to reach the clock.
FakeSteadyClock& fakeClock() {
  static FakeSteadyClock clock;
  return clock;
}
void advanceFakeClock(std::chrono::nanoseconds by) { fakeClock().advance(by); }

// Shared by the whole binary; a test resets it before counting.
int sleeps = 0;
void countSleep(std::chrono::nanoseconds) { ++sleeps; }

// One CA and server certificate for the whole binary: the default SSL configuration loads them once.
const testing::TestCertificates& certificates() {
  static const testing::TestCertificates made = [] {
    // mkdtemp replaces the X's in place, so the pattern has to be a modifiable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "lum-crash-report-XXXXXX").string();
    const std::string folder = ::mkdtemp(pattern.data());
    return testing::makeTestCertificates(folder);
  }();
  return made;
}

void initialiseSenderFor(std::uint16_t port) {
  // Port 0 is what the silent socket below asks for, so the real port is known only at run time
  // and goes into the base URL here.
  const QString base = QString("https://127.0.0.1:%1").arg(port);
  problem_reports::ProblemReportSender::initialise(
      true, [base] { return base; }, "master", "ZODazodezar");
}

class CrashReportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { http::loadCertificatesOnce(certificates().authorityCertificate); }
  // Leaves no sender behind that still points at the port of a finished test.
  void TearDown() override { problem_reports::shutdownSender(); }
};

// One crash as handed to sendCrashReport, followed by the subtype and reason expected in the
// posted JSON; the two reasons differ just for the type outside the enumeration.
struct Sent {
  CrashType type;
  std::string reason;
  fundamentals::Optional<std::string> stackTrace;
  std::string subtype;
  std::string sentReason;
};

TEST_F(CrashReportTest, EachCrashTypeIsPostedAsItsKindAndA204EndsTheWaitAtOnce) {
  const Sent cases[] = {
      {CrashType::Exception, "boom", fundamentals::Optional<std::string>("#0 main"), "exception", "boom"},
      {CrashType::Signal, "Signal: 11", {}, "signal", "Signal: 11"},
      {CrashType::Unknown,
       "No current exception to handle.",
       {},
       "unknown",
       "No current exception to handle."},
      {static_cast<CrashType>(7), "odd", {}, "unknown", "Crash type was not specified! odd"},
  };
  for (const Sent& sent : cases) {
    SCOPED_TRACE(sent.subtype + " " + sent.sentReason);
    // A new server and sender per case keep the request count at one. The last two cases both go
    // out as "unknown", which a sender kept between them could discard as a repeat.
    HttpsTestServer server(certificates(), 0, {});
    initialiseSenderFor(server.port());
    lum::testing::LogCapture capture;
    const auto start = std::chrono::steady_clock::now();
    sendCrashReport(sent.type, sent.reason, sent.stackTrace, "g1", {});
    // Measured in real time: a wait that missed the reply would last ten seconds and fail this
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(3000));

    const std::vector<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto root = Poco::JSON::Parser().parse(requests[0].body).extract<Poco::JSON::Object::Ptr>();
    const auto data = root->getObject("data");
    EXPECT_EQ(data->getValue<std::string>("problem_sub_type"), sent.subtype);
    EXPECT_EQ(data->getValue<std::string>("failure_reason"), sent.sentReason);
    EXPECT_EQ(data->getValue<std::string>("game_id"), "g1");
    // Without a trace the key is absent, not empty or null.
    EXPECT_EQ(data->has("stack_trace"), sent.stackTrace.hasValue());
    if (sent.stackTrace.hasValue()) {
      EXPECT_EQ(data->getValue<std::string>("stack_trace"), "#0 main");
    }
    EXPECT_TRUE(
        capture.contains("Successfully sent problem report '" + sent.subtype + " (type post_mortem)'."));
    EXPECT_FALSE(capture.contains("Failed to send crash report"));
  }
}

TEST_F(CrashReportTest, ReportThatTheSenderDeclinesEndsTheWaitAtItsFirstCheck) {
  HttpsTestServer server(certificates(), 0, {});
  initialiseSenderFor(server.port());
  // This first report is accepted and answered, which puts the next one of its subtype within the
  // interval.
  sendCrashReport(CrashType::Signal, "Signal: 11", {}, "g1", {});
  ASSERT_EQ(server.requests().size(), 1u);

  // A second crash of the same kind within the rate-limit interval.
  lum::testing::LogCapture capture;
  // The counting sleeper leaves the fake clock where it is, so the timeout cannot be what ends
  // this wait.
  sleeps = 0;
  internals::sendCrashReport(CrashType::Signal, "Signal: 4", {}, "g1", {}, {fakeClock(), countSleep});
  // No sleep means that the condition already held on the first check: nothing was pending.
  EXPECT_EQ(sleeps, 0);
  EXPECT_TRUE(capture.contains("Discarding the problem report, 'signal (type post_mortem)'"));
  // Still the one request from the first crash.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CrashReportTest, ReplyThatNeverComesEndsTheWaitAfterTenSeconds) {
  // The kernel completes connections to a listening socket that never accepts, and nothing answers.
  Poco::Net::ServerSocket silent(Poco::Net::SocketAddress("127.0.0.1", 0));
  initialiseSenderFor(silent.address().port());
  lum::testing::LogCapture capture;
  const auto clockStart = fakeClock().now();
  const auto start = std::chrono::steady_clock::now();

  // Each sleep moves the fake clock instead of pausing. At 10 ms a step, ten seconds pass in about
  // 1000 checks, and the real time spent is mostly event processing.
  internals::sendCrashReport(CrashType::Signal, "Signal: 11", {}, "g1", {}, {fakeClock(), advanceFakeClock});

  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(5000));
  // The cast drops fractions, so a wait that overshoots by one check, 10.01 s for example, still
  // counts as 10 s.
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(fakeClock().now() - clockStart),
            kCrashReportWait);
  // The error's own text follows the reason: its message and its stack trace.
  const std::vector<std::string> texts = capture.texts();
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
    return text.find("Failed to send crash report type 'Signal' for 'g1' due to 'Signal: 11'. ") !=
               std::string::npos &&
           text.find("The waiting timeout was triggered.") != std::string::npos;
  })) << fmt::format("{}", fmt::join(texts, "\n"));
}

// Creating the process-wide sender loads the CA certificates once per process, so it runs in a child. The
// report goes to the build's staging host: unconfigured, it fails before any traffic.
TEST(CrashReportDeathTest, MissingSenderIsCreatedWithTheUserAgentAndTheCertificatesFile) {
  const std::string stagingHost = LUM_CONFIGURED_STAGING_HOST;
  if (!stagingHost.empty() && !stagingHost.starts_with("127.0.0.1")) {
    GTEST_SKIP() << "The staging host of this build is not local: " << stagingHost;
  }
  // The "threadsafe" style starts the binary anew for the child instead of just forking, so
  // certificates loaded by earlier tests are not loaded there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::filesystem::path data =
            std::filesystem::path(certificates().authorityCertificate).parent_path();
        const std::filesystem::path client = data / "programdata" / LUM_CONFIGURED_STORE_FOLDER / "Corvane";
        std::filesystem::create_directories(client);
        std::ofstream(client / "environment.json") << R"({"environmentType": "test"})";
        ::setenv("PROGRAMDATA", (data / "programdata").c_str(), 1);
        problem_reports::shutdownSender();
        lum::testing::LogCapture capture;
        const file_system::Path file(certificates().authorityCertificate);
        sendCrashReport(CrashType::Signal, "Signal: 11", {}, "g1",
                        fundamentals::Optional<file_system::Path>(file));
        const std::shared_ptr<problem_reports::ProblemReportSender> sender = problem_reports::currentSender();
        bool userAgentRegistered = false;
        try {
          // Registering a name that is taken throws, so the exception shows that the sender's
          // creation had already registered its own provider.
          sender->registerValueProvider("User-Agent", [] { return fundamentals::Optional<std::string>(); });
        } catch (const std::exception&) {
          userAgentRegistered = true;
        }
        // The post asked for its base URL, and with it the file's CA became the one the default trusts.
        const bool loaded = QSslConfiguration::defaultConfiguration().caCertificates() ==
                            QSslCertificate::fromPath(QString::fromStdString(file.string()));
        problem_reports::shutdownSender();
        const bool passed = sender && userAgentRegistered && loaded;
        if (!passed) fmt::print(stderr, "{}\n", fmt::join(capture.texts(), "\n"));
        std::_Exit(passed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lum::crash_handling
