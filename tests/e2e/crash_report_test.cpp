// The post-mortem report of a crash end to end: a build of RADeveveveroru whose staging collector is
// 127.0.0.1 crashes in a temporary game folder of the test environment, and a local HTTPS server whose
// certificate authority is the launcher's resources/certificates.pem receives (or withholds) the report.
#include <Poco/JSON/Object.h>
#include <Poco/JSON/ParseHandler.h>
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/game_folder.h"
#include "tests/e2e/loopback_collector.h"
#include "tests/servers/https_test_server.h"

namespace lum::testing {
namespace {

using std::chrono::milliseconds;

// A 204 ends the report wait at its next check; the process is gone soon after.
constexpr milliseconds kPromptEnd{3000};
// The longest time the pre-launcher is expected to wait for an answer; the withheld-answer test
// accepts 9 s up to just under 15 s.
constexpr std::chrono::seconds kReportWait{10};

const std::string kEndpoint = std::string("/clients/") + LUM_E2E_CLIENT_ID + "/events";

// One way of crashing: the pre-launcher's arguments, the behaviour of the launcher's verify run and, for
// a signal sent from outside, which one once the verify run has started.
struct Crash {
  const char* name;
  std::vector<std::string> arguments;
  std::string verifyBehaviour;
  std::optional<int> outsideSignal;
  ProcessEnd end;
  std::string subtype;
  std::vector<std::string> failureReasons;  // one of these
};

// The process ends with exit code 0 here although the report's subtype is signal. The reason may
// name signal 11, 4 or 6, so the test does not depend on which one is raised.
const Crash kCrashSignal{"CrashSignalOption",
                         {"--launcher-crash-signal"},
                         "",
                         std::nullopt,
                         ProcessEnd::exitCode(0),
                         "signal",
                         {"Signal: 11", "Signal: 4", "Signal: 6"}};
// Here the end is a signal, SIGABRT, while the report's subtype is exception; either of two reason
// texts is accepted.
const Crash kCrashException{"CrashExceptionOption",
                            {"--launcher-crash-exception"},
                            "",
                            std::nullopt,
                            ProcessEnd::signal(SIGABRT),
                            "exception",
                            {"Created a crash via an std::exception.", "Non-standard type."}};
// The hang in the script holds the verify run open, so the signal reaches the pre-launcher while
// it waits. Unlike the crash option, the signal also shows in how the process ends: signal 11, not
// exit code 0.
const Crash kOutsideSignal{"SegmentationFaultSentWhileVerifying", {},       "verify: hang 5000\n", SIGSEGV,
                           ProcessEnd::signal(SIGSEGV),           "signal", {"Signal: 11"}};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the object's
// bytes.
void PrintTo(const Crash& crash, std::ostream* out) { *out << crash.name; }

bool isOneOf(const std::string& text, const std::vector<std::string>& choices) {
  return std::find(choices.begin(), choices.end(), text) != choices.end();
}

// Whether `text` has the shape of `pattern`: "x" stands for a lower-case hexadecimal digit, "y" for one of
// 8, 9, a, b (a random UUID's variant), "d" for a decimal digit; anything else stands for itself.
bool matches(const std::string& text, const std::string& pattern) {
  // Equal lengths let one index serve both strings.
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The cast matters: std::isdigit is undefined for a negative char.
    const bool hex = std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
    // For the UUID pattern the group 4xxx accepts 4a0f and rejects 5a0f, because 4 stands for
    // itself. The date pattern checks the shape alone, so a month of 99 would pass.
    const bool ok = pattern[i] == 'x'   ? hex
                    : pattern[i] == 'y' ? std::string_view("89ab").find(c) != std::string_view::npos
                    : pattern[i] == 'd' ? std::isdigit(static_cast<unsigned char>(c)) != 0
                                        : c == pattern[i];
    if (!ok) return false;
  }
  return true;
}

// Whether one line of `log` contains every fragment.
bool someLineHasAll(const std::string& log, const std::vector<std::string>& fragments) {
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (std::all_of(fragments.begin(), fragments.end(), [&line](const std::string& fragment) {
          return line.find(fragment) != std::string::npos;
        })) {
      return true;
    }
  }
  return false;
}

// Member names in the order of the text (the parser keeps it).
std::vector<std::string> namesOf(const Poco::JSON::Object& object) {
  std::vector<std::string> names;
  for (const auto& member : object) names.push_back(member.first);
  return names;
}

class CrashReportTest : public LoopbackCollectorTest {
 protected:
  CrashReportTest() : LoopbackCollectorTest(R"({"environmentType": "test"})") {}

  Outcome crash(const Crash& how, const ServerAnswer& answer) {
    folder_.installLauncher({4, 2, 0, 4}, how.verifyBehaviour);
    return run(how.arguments, answer, [&](ChildProcess& prelauncher) {
      if (!how.outsideSignal) return;
      const std::vector<FakeRecord> records = folder_.settledRecords(1, milliseconds(10000));
      if (records.empty() || records.front().mode != "verify") {
        ADD_FAILURE() << "The verify run did not start.";
      } else {
        prelauncher.sendSignal(*how.outsideSignal);
      }
    });
  }

  // The game starts detached, so its record may still be on its way when the pre-launcher has ended.
  std::size_t gameStarts() const {
    const auto count = [this] {
      std::size_t starts = 0;
      for (const FakeRecord& record : folder_.records()) {
        // The comparison adds 1 for a record of the game and 0 for other programs, such as the
        // launcher's verify run.
        starts += record.path == folder_.expand("{game}/bin/Game.exe");
      }
      return starts;
    };
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(5000);
    while (count() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(5));
    }
    std::this_thread::sleep_for(milliseconds(150));  // a second start would show by now
    return count();
  }

  // Checks the one report against the crash; its failure reason is one of the crash's.
  void expectReport(const RecordedRequest& request, const Crash& how) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, kEndpoint);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Content-Length"), std::to_string(request.body.size()));
    EXPECT_TRUE(
        request.header("User-Agent").value_or("").starts_with("ZODazodezar/4.2.0.4 (RADeveveveroru) ("))
        << request.header("User-Agent").value_or("<none>");

    // The argument true keeps members in the order of the text. Without it the object would sort
    // its names, and the order checks below would pass for any order.
    Poco::JSON::Parser parser(new Poco::JSON::ParseHandler(true));
    const auto root = parser.parse(request.body).extract<Poco::JSON::Object::Ptr>();
    // A failed assertion returns from this method alone; the calling test continues with its own
    // checks.
    ASSERT_FALSE(root.isNull()) << request.body;
    EXPECT_EQ(namesOf(*root), (std::vector<std::string>{"data", "date", "meta", "type", "uuid"}))
        << request.body;
    EXPECT_EQ(root->getValue<std::string>("type"), "post_mortem");
    EXPECT_TRUE(matches(root->getValue<std::string>("uuid"), "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"))
        << root->getValue<std::string>("uuid");
    EXPECT_TRUE(matches(root->getValue<std::string>("date"), "dddd-dd-ddTdd:dd:ddZ"))
        << root->getValue<std::string>("date");

    const auto data = root->getObject("data");
    ASSERT_FALSE(data.isNull());
    EXPECT_EQ(namesOf(*data), (std::vector<std::string>{"failure_reason", "game_id", "problem_sub_type"}));
    EXPECT_EQ(data->getValue<std::string>("problem_sub_type"), how.subtype);
    EXPECT_EQ(data->getValue<std::string>("game_id"), "1234");
    EXPECT_TRUE(isOneOf(data->getValue<std::string>("failure_reason"), how.failureReasons))
        << data->getValue<std::string>("failure_reason");

    const auto meta = root->getObject("meta");
    ASSERT_FALSE(meta.isNull());
    EXPECT_EQ(meta->getValue<std::string>("application_type"), "ZODazodezar");
    EXPECT_EQ(meta->getValue<std::string>("component_version"), "4.2.0.4");
    EXPECT_EQ(meta->getValue<std::string>("environment"), "test");
    EXPECT_EQ(meta->getValue<std::string>("update_channel"), "master");
    const auto system = meta->getObject("operating_system");
    ASSERT_FALSE(system.isNull());
    EXPECT_EQ(namesOf(*system), (std::vector<std::string>{"build", "name", "version"}));
    EXPECT_EQ(system->getValue<std::string>("name"), "windows");
  }

  std::string reportName(const Crash& how) const { return how.subtype + " (type post_mortem)"; }
};

// A separate fixture carries the parameter, so the tests that use one fixed crash can stay plain
// TEST_F.
class CrashReportOfEachCrash : public CrashReportTest, public ::testing::WithParamInterface<Crash> {};

TEST_P(CrashReportOfEachCrash, StartsTheGameAndPostsOneReportThatA204EndsAtOnce) {
  const Crash& how = GetParam();
  const Outcome outcome = crash(how, {.status = 204});

  EXPECT_EQ(outcome.end, how.end) << describe(outcome.end) << "\n" << folder_.logText();
  EXPECT_EQ(gameStarts(), 1u);
  ASSERT_EQ(outcome.requests.size(), 1u) << folder_.logText();
  expectReport(outcome.requests.front(), how);
  // Three seconds is well under the ten-second wait, so passing shows that the 204 ended it.
  EXPECT_LT(outcome.endedAt - outcome.requests.front().receivedAt, kPromptEnd);
  const std::string log = folder_.logText();
  EXPECT_NE(log.find("Successfully sent problem report '" + reportName(how) + "'."), std::string::npos)
      << log;
  EXPECT_EQ(log.find("Failed to send crash report"), std::string::npos) << log;
}

// The generator puts the crash's name into the test's name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Crashes, CrashReportOfEachCrash,
                         ::testing::Values(kCrashSignal, kCrashException, kOutsideSignal),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrashReportTest, AnswerOtherThan204IsLoggedAsAFailure) {
  const Outcome outcome = crash(kCrashSignal, {.status = 500, .body = "overloaded"});

  EXPECT_EQ(outcome.end, kCrashSignal.end) << describe(outcome.end);
  EXPECT_EQ(gameStarts(), 1u);
  ASSERT_EQ(outcome.requests.size(), 1u);
  // An error answer ends the wait just as a 204 does; a pre-launcher that waited for the timeout
  // would miss this bound.
  EXPECT_LT(outcome.endedAt - outcome.requests.front().receivedAt, kPromptEnd);
  const std::string log = folder_.logText();
  EXPECT_TRUE(someLineHasAll(
      log, {"Failed to send problem report 'signal (type post_mortem)'. The server replied with ",
            ") and the HTTP status code 500"}))
      << log;
  EXPECT_EQ(log.find("Successfully sent problem report"), std::string::npos) << log;
}

TEST_F(CrashReportTest, ReportWaitEndsAfterTenSecondsWhenTheServerNeverAnswers) {
  // With hold the request is recorded but gets no answer, so the pre-launcher's own timeout has to
  // end the wait.
  const Outcome outcome = crash(kCrashSignal, {.hold = true});

  EXPECT_EQ(outcome.end, kCrashSignal.end) << describe(outcome.end);
  EXPECT_EQ(gameStarts(), 1u);
  ASSERT_EQ(outcome.requests.size(), 1u);
  const auto waited = outcome.endedAt - outcome.requests.front().receivedAt;
  // The clock starts at the request's arrival, which need not coincide with the start of the wait;
  // hence one second of slack below and five above.
  EXPECT_GE(waited, kReportWait - std::chrono::seconds(1));
  EXPECT_LT(waited, kReportWait + std::chrono::seconds(5));
  const std::string log = folder_.logText();
  // The error's own text follows the reason: its message, then its stack trace on further lines.
  EXPECT_TRUE(someLineHasAll(log, {"Failed to send crash report type 'Signal' for '1234' due to 'Signal: ",
                                   "The waiting timeout was triggered."}))
      << log;
}

// The launcher's certificates are there but hold nothing to trust: the report is not posted with the
// system's authorities instead, and the game starts all the same.
struct CertificateFile {
  const char* name;
  std::string contents;
};

void PrintTo(const CertificateFile& file, std::ostream* out) { *out << file.name; }

class CrashReportWithBadCertificates : public CrashReportTest,
                                       public ::testing::WithParamInterface<CertificateFile> {};

TEST_P(CrashReportWithBadCertificates, SendsNothingLogsWhyAndStartsTheGame) {
  folder_.writeFile("{install}/resources/certificates.pem", GetParam().contents);

  const Outcome outcome = crash(kCrashSignal, {.status = 204});

  const std::string log = folder_.logText();
  EXPECT_EQ(outcome.end, kCrashSignal.end) << describe(outcome.end) << "\n" << log;
  EXPECT_EQ(gameStarts(), 1u);
  EXPECT_TRUE(outcome.requests.empty());
  EXPECT_TRUE(someLineHasAll(
      log, {"Failed to send problem report 'signal (type post_mortem)'. Error Message: Failed to load ",
            "resources/certificates.pem'."}))
      << log;
  EXPECT_EQ(log.find("The server replied with"), std::string::npos) << log;
  EXPECT_EQ(log.find("Successfully sent problem report"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CrashReportWithBadCertificates,
    ::testing::Values(CertificateFile{"Empty", ""},
                      CertificateFile{"Corrupt",
                                      "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n"
                                      "-----END CERTIFICATE-----\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lum::testing
