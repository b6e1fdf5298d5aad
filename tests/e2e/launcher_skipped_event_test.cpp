// The launcher-skipped event end to end: a build of RADeveveveroru whose staging collector is 127.0.0.1
// skips the launcher in a temporary game folder of the test environment and posts the event to a local
// HTTPS server whose certificate authority is the launcher's resources/certificates.pem.
#include <Poco/JSON/Object.h>
#include <Poco/JSON/ParseHandler.h>
#include <Poco/JSON/Parser.h>

#include <QSettings>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/game_folder.h"
#include "tests/e2e/loopback_collector.h"
#include "tests/servers/https_test_server.h"
#include "tests/support/event_field_checks.h"

namespace lum::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A 204 ends the wait at its next check; the teardown of the client follows.
constexpr milliseconds kPromptEnd{3000};
constexpr seconds kEventWait{15};

constexpr char kLauncherIni[] = "{install}/config/launcher.ini";
constexpr char kCertificates[] = "{install}/resources/certificates.pem";
// The leading slash belongs to the request target; the time-out test drops it with substr(1),
// because the log message names the path without it.
const std::string kEndpoint = std::string("/clients/") + LUM_E2E_CLIENT_ID + "/events";
// The event of game "1234" with its date and UUID: "data", "date", "type", "uuid", without white space.
std::string eventBody(const std::string& date, const std::string& uuid) {
  return R"({"data":{"game_id":"1234"},"date":")" + date + R"(","type":"launcher_skipped","uuid":")" + uuid +
         R"("})";
}

// These texts must match the pre-launcher's log word for word. The two failure prefixes tell an
// upload that failed from an event that was given up before or during the upload.
const std::string kSucceeded = "Successfully uploaded 'launcher_skipped' launcher metrics to backend.";
const std::string kUploadFailed = "Failed to upload 'launcher_skipped' launcher metrics to backend. ";
const std::string kEventFailed = "Failed to send launcher skipped event: ";

std::size_t occurrences(const std::string& text, const std::string& fragment) {
  std::size_t count = 0;
  // Stepping by one character also counts overlapping matches: "aa" occurs twice in "aaa". The
  // fragment must not be empty.
  for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
    ++count;
  return count;
}

class LauncherSkippedEventTest : public LoopbackCollectorTest {
 protected:
  LauncherSkippedEventTest() : LoopbackCollectorTest(R"({"environmentType": "test", "loggingLevel": 7})") {}

  Outcome skip(const ServerAnswer& answer, const std::vector<std::string>& arguments = {"--launcher-skip"}) {
    return run(arguments, answer);
  }

  // The game's starts, with their arguments; it starts detached, so its record may come after the end.
  std::vector<std::vector<std::string>> gameStarts() const {
    std::vector<std::vector<std::string>> starts;
    // Returns soon after the first record, but takes the full five seconds when nothing starts.
    // Records of other fakes are dropped by their path.
    for (const FakeRecord& record : folder_.settledRecords(1, milliseconds(5000))) {
      if (record.path == folder_.expand("{game}/bin/Game.exe")) starts.push_back(record.arguments);
    }
    return starts;
  }

  void storeInstanceId(const std::string& value) const {
    // QSettings writes its changes when it is destroyed, so launcher.ini is complete on return and
    // the pre-launcher can be started afterwards.
    QSettings settings(QString::fromStdString(folder_.expand(kLauncherIni)), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.setValue("instanceId", QString::fromStdString(value));
  }

  std::string storedInstanceId() const {
    QSettings settings(QString::fromStdString(folder_.expand(kLauncherIni)), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    // A missing file or key gives an empty string, which cannot pass for a sent identifier that is
    // a valid UUID.
    return settings.value("instanceId").toString().toStdString();
  }

  // Checks the one event on the wire and returns its instance header.
  std::string expectEvent(const RecordedRequest& request) const {
    // The checks are EXPECT ones because googletest's ASSERT macros need a function that returns
    // void. All deviations of one request are therefore reported together.
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, kEndpoint);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_TRUE(
        request.header("User-Agent").value_or("").starts_with("ZODazodezar/4.2.0.4 (RADeveveveroru) ("))
        << request.header("User-Agent").value_or("<none>");
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    const std::string instance = request.header("X-Instance").value_or("");
    const std::string visit = request.header("X-Visit").value_or("");
    EXPECT_TRUE(isFreshUuid(visit)) << visit;
    // The visit identifier must be its own value, not a copy of the instance identifier.
    EXPECT_NE(visit, instance);

    Poco::JSON::Parser parser(new Poco::JSON::ParseHandler(true));
    const auto event = parser.parse(request.body).extract<Poco::JSON::Object::Ptr>();
    const std::string date = event->optValue<std::string>("date", "");
    const std::string uuid = event->optValue<std::string>("uuid", "");
    // Date and UUID are taken from the body and put back into the template, so this comparison
    // fixes everything else: order of keys, game id, type and the absence of white space or
    // further keys. The two values themselves are judged below.
    EXPECT_EQ(request.body, eventBody(date, uuid));
    EXPECT_TRUE(isUtcToTheSecond(date)) << date;
    EXPECT_TRUE(isFreshUuid(uuid)) << uuid;
    return instance;
  }
};

TEST_F(LauncherSkippedEventTest,
       StartsTheGameAndPostsTheEventWithTheInstanceOfLauncherIniThatA204EndsAtOnce) {
  const std::string instanceId = "6c0f3a44-1b7e-4d2c-9a51-0e8f7d6c5b4a";
  // Stored before the run, so the header must carry exactly this value and the run must leave it
  // unchanged.
  storeInstanceId(instanceId);

  const Outcome outcome = skip({.status = 204}, {"--launcher-skip", "-foo", "bar"});

  const std::string log = folder_.logText();
  EXPECT_EQ(outcome.end, ProcessEnd::exitCode(0)) << describe(outcome.end) << "\n" << log;
  // The game gets "-foo" and "bar" but not "--launcher-skip", which the pre-launcher keeps for
  // itself.
  EXPECT_EQ(gameStarts(), (std::vector<std::vector<std::string>>{{"-foo", "bar"}}));
  // Has to be an ASSERT: front() on an empty vector would be undefined behaviour.
  ASSERT_EQ(outcome.requests.size(), 1u) << log;
  EXPECT_EQ(expectEvent(outcome.requests.front()), instanceId);
  // Less than three seconds from the request's arrival to the end shows that the answer ended the
  // wait, as the full wait would take about fifteen.
  EXPECT_LT(outcome.endedAt - outcome.requests.front().receivedAt, kPromptEnd);
  EXPECT_EQ(storedInstanceId(), instanceId);
  EXPECT_EQ(occurrences(log, kSucceeded), 1u) << log;
  EXPECT_EQ(log.find(kUploadFailed), std::string::npos) << log;
  EXPECT_EQ(log.find(kEventFailed), std::string::npos) << log;
}

// What launcher.ini holds before the run: nothing, or an identifier that is no UUID.
class LauncherSkippedEventWithoutInstanceId : public LauncherSkippedEventTest,
                                              public ::testing::WithParamInterface<std::optional<std::string>> {};

TEST_P(LauncherSkippedEventWithoutInstanceId, AFreshInstanceIdentifierIsSentAndWrittenToLauncherIni) {
  if (GetParam()) storeInstanceId(*GetParam());

  const Outcome outcome = skip({.status = 204});

  EXPECT_EQ(outcome.end, ProcessEnd::exitCode(0)) << describe(outcome.end);
  ASSERT_EQ(outcome.requests.size(), 1u) << folder_.logText();
  const std::string sent = expectEvent(outcome.requests.front());
  EXPECT_TRUE(isFreshUuid(sent)) << sent;
  EXPECT_EQ(storedInstanceId(), sent);
}

INSTANTIATE_TEST_SUITE_P(Stored, LauncherSkippedEventWithoutInstanceId,
                         ::testing::Values(std::nullopt, std::optional<std::string>(""),
                                           std::optional<std::string>("my-pc")),
                         [](const auto& info) {
                           return !info.param ? "Missing" : info.param->empty() ? "Empty" : "NoUuid";
                         });

TEST_F(LauncherSkippedEventTest, TheEventIsSentAlsoWhenTheGameDoesNotStart) {
  // The fixture installed this fake, and it is the executable of the fallback edition, so the
  // start must fail. The failure shows in the exit code, while the event is still expected.
  folder_.removeFile("{game}/bin/Game.exe");

  const Outcome outcome = skip({.status = 204});

  EXPECT_EQ(outcome.end, ProcessEnd::exitCode(-4)) << describe(outcome.end);
  ASSERT_EQ(outcome.requests.size(), 1u) << folder_.logText();
  expectEvent(outcome.requests.front());
}

TEST_F(LauncherSkippedEventTest, AnAnswerOtherThan204IsLoggedOnceAsAFailedUpload) {
  // 200 is a success in HTTP, yet only 204 counts as accepted here. The body is sent so that its
  // text can be found again in the log message.
  const Outcome outcome = skip({.status = 200, .body = "accepted"});

  const std::string log = folder_.logText();
  EXPECT_EQ(outcome.end, ProcessEnd::exitCode(0)) << describe(outcome.end);
  EXPECT_EQ(gameStarts().size(), 1u);
  ASSERT_EQ(outcome.requests.size(), 1u) << log;
  // A refused answer ends the run as promptly as a 204; there is no second request and no waiting
  // out of the limit.
  EXPECT_LT(outcome.endedAt - outcome.requests.front().receivedAt, kPromptEnd);
  EXPECT_EQ(occurrences(log, kUploadFailed), 1u) << log;
  EXPECT_NE(log.find(kUploadFailed + "Error Message: HTTP status is not 204 - No Content. Error content: "
                                     "'accepted', response code: 200 - OK."),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find(kSucceeded), std::string::npos) << log;
  EXPECT_EQ(log.find(kEventFailed), std::string::npos) << log;
}

TEST_F(LauncherSkippedEventTest,
       AServerThatNeverAnswersEndsTheWaitAfterFifteenSecondsWithoutChangingTheExitCode) {
  const Outcome outcome = skip({.hold = true});

  const std::string log = folder_.logText();
  EXPECT_EQ(outcome.end, ProcessEnd::exitCode(0)) << describe(outcome.end) << "\n" << log;
  EXPECT_EQ(gameStarts().size(), 1u);
  ASSERT_EQ(outcome.requests.size(), 1u) << log;
  const auto waited = outcome.endedAt - outcome.requests.front().receivedAt;
  // Measured from the arrival of the request, which is not exactly when either limit began to run,
  // hence the margin: anything from 14 to just under 20 seconds passes.
  EXPECT_GE(waited, kEventWait - seconds(1));
  EXPECT_LT(waited, kEventWait + seconds(5));
  // Two limits of 15 s meet here: the wait for the event, and the request's own transfer time-out, whose
  // coarse timer may fire a little early and end the upload as a failure first. Either way exactly one of
  // them is logged.
  const bool waitEnded =
      log.find(kEventFailed + "Error Message: The waiting timeout was triggered.") != std::string::npos;
  const bool uploadEnded = log.find(kUploadFailed + "Error Message: Failed performing request '" +
                                    kEndpoint.substr(1) + "'. Error: .") != std::string::npos;
  // On two bools, inequality means exactly one is true. The count below adds that no further
  // failure with another message was logged under either prefix.
  EXPECT_NE(waitEnded, uploadEnded) << log;
  EXPECT_EQ(occurrences(log, kUploadFailed) + occurrences(log, kEventFailed), 1u) << log;
  EXPECT_EQ(log.find(kSucceeded), std::string::npos) << log;
}

// The game has started when the event goes out: a fatal signal during the event's wait ends the pass by
// that signal and starts nothing a second time.
TEST_F(LauncherSkippedEventTest, AFatalSignalDuringTheEventsWaitStartsNoSecondGame) {
  HttpsTestServer server(certificates_, LUM_E2E_METRICS_PORT, {.status = 204});
  server.answerPath(kEndpoint, {.hold = true});
  ChildProcess prelauncher(folder_.prelauncher({"--launcher-skip", "fwd"}));
  ASSERT_EQ(server.waitForRequests(1, kPassLimit).size(), 1u) << folder_.logText();
  prelauncher.sendSignal(SIGSEGV);
  const std::optional<ProcessEnd> end = prelauncher.waitForEnd(kPassLimit);

  const std::string log = folder_.logText();
  ASSERT_TRUE(end.has_value()) << log;
  EXPECT_EQ(*end, ProcessEnd::signal(SIGSEGV)) << describe(*end) << "\n" << log;
  EXPECT_EQ(gameStarts(), (std::vector<std::vector<std::string>>{{"fwd"}}));
  EXPECT_EQ(occurrences(log, "Crash signal invoked, 11."), 1u) << log;
  EXPECT_EQ(occurrences(log, "The game was launched under PID "), 1u) << log;
  EXPECT_NE(log.find("The game or ZODazodezar was already started in this run, the game is not started again."),
            std::string::npos)
      << log;
}

TEST_F(LauncherSkippedEventTest,
       AServerThatTricklesForEverEndsTheWaitAfterFifteenSecondsAndTheTeardownSoonAfter) {
  // Every byte starts the network layer's transfer time-out again, so only the program's own abort ends
  // the upload.
  const Outcome outcome = skip({.status = 200, .trickle = milliseconds(300)});

  const std::string log = folder_.logText();
  EXPECT_EQ(outcome.end, ProcessEnd::exitCode(0)) << describe(outcome.end) << "\n" << log;
  EXPECT_EQ(gameStarts().size(), 1u);
  ASSERT_GE(outcome.requests.size(), 1u) << log;
  expectEvent(outcome.requests.front());
  const auto waited = outcome.endedAt - outcome.requests.front().receivedAt;
  EXPECT_GE(waited, kEventWait - seconds(1));
  // The wait for the event, then a teardown that aborts the reply instead of waiting for it.
  EXPECT_LT(waited, kEventWait + seconds(3));
  EXPECT_EQ(log.find(kSucceeded), std::string::npos) << log;
}

TEST_F(LauncherSkippedEventTest, WithoutTheLaunchersCertificatesNothingIsSent) {
  // Undoes what the fixture's constructor wrote, so it must come before skip.
  folder_.removeFile(kCertificates);

  const Outcome outcome = skip({.status = 204});

  const std::string log = folder_.logText();
  EXPECT_EQ(outcome.end, ProcessEnd::exitCode(0)) << describe(outcome.end);
  EXPECT_EQ(gameStarts().size(), 1u);
  // The server is running and would answer 204, so an empty list means that the pre-launcher gave
  // up before sending a request. The log names the reason under the event's prefix, not the
  // upload's.
  EXPECT_TRUE(outcome.requests.empty());
  EXPECT_NE(log.find(kEventFailed + "Error Message: The certificate file was not found. This is an essential "
                                    "component. Please reinstall the application."),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace lum::testing
