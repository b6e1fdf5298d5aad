#include "telemetry/problem_reports/problem_report.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/error_handling/traced_error.h"
#include "foundation/fundamentals/bad_optional_access.h"
#include "foundation/strings/json_to_string.h"
#include "telemetry/problem_reports/internal/system_information.h"
#include "telemetry/problem_reports/problem_report_test_support.h"
#include "telemetry/problem_reports/report_defaults.h"
#include "tests/support/log_capture.h"
#include "tests/support/whole_match.h"

namespace lum::problem_reports {
namespace {

using lum::testing::matchesWhole;
using testing::TestReport;

class ProblemReportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::isolateFromStoreClient(); }
  void SetUp() override { setReportDefaults("ZODazodezar", "beta"); }
  void TearDown() override { internals::clearReportDefaults(); }

  // The fields that change from run to run, fixed.
  static void fix(ProblemReport& report) {
    report.reportedVersion = "6.1.0";
    report.osVersion = "Windows10";
    report.createdAt = "2025-06-25T21:08:18Z";
    report.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  }
};

TEST_F(ProblemReportTest, ABuiltReportCarriesTheDefaultsAndAFreshRandomIdentifier) {
  const TestReport first(" crash ", "\tfreeze");
  const TestReport second("crash", "freeze");

  EXPECT_EQ(first.type, "crash");
  EXPECT_EQ(first.subtype, "freeze");
  EXPECT_EQ(first.appType, "ZODazodezar");
  EXPECT_EQ(first.componentVersion, "4.2.0.4");
  EXPECT_EQ(first.os, "windows");
  EXPECT_EQ(first.channel, "beta");
  EXPECT_EQ(first.env, "prod");
  EXPECT_TRUE(first.logFiles.empty());
  // Production reports leave out the machine's name and address.
  EXPECT_FALSE(first.hostname.hasValue());
  EXPECT_FALSE(first.ethernet.hasValue());
  EXPECT_TRUE(matchesWhole(first.createdAt, R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")) << first.createdAt;
  // Version 4 (random), never a time-based identifier that holds the network address.
  EXPECT_TRUE(matchesWhole(first.id, "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))
      << first.id;
  EXPECT_NE(first.id, second.id);
}

TEST_F(ProblemReportTest, AnInvalidTypeOrSubtypeIsRefused) {
  struct Case {
    const char* type;
    const char* subtype;
    const char* message;
  };
  const Case cases[] = {
      {"  \t", "freeze", "The type cannot be empty."},
      {"crash", "", "The subtype cannot be empty."},
      {"crash", " \n ", "The subtype cannot be empty."},
      {"post_mortem", "Post_Mortem", "The type and subtype cannot be the same, post_mortem."},
  };
  for (const Case& c : cases) {
    try {
      TestReport report(c.type, c.subtype);
      ADD_FAILURE() << "accepted " << c.type << "/" << c.subtype;
    } catch (const error_handling::TracedError& error) {
      EXPECT_EQ(error.message(), c.message);
    }
  }
}

TEST_F(ProblemReportTest, AReportBuiltBeforeTheDefaultsAreSetThrows) {
  internals::clearReportDefaults();
  EXPECT_THROW(TestReport("crash", "freeze"), fundamentals::BadOptionalAccess);
}

TEST_F(ProblemReportTest, TheJsonFormHasItsMembersInNameOrder) {
  TestReport report("crash", "freeze");
  fix(report);
  EXPECT_EQ(json::toString(report.toJson()),
            R"({"data":{"detail":"value","problem_sub_type":"freeze"},"date":"2025-06-25T21:08:18Z",)"
            R"("meta":{"application_type":"ZODazodezar","component_version":"4.2.0.4","environment":"prod",)"
            R"("operating_system":{"build":"6.1.0","name":"windows","version":"Windows10"},)"
            R"("update_channel":"beta"},"type":"crash","uuid":"0f8fad5b-d9cb-469f-a165-70867728950e"})");

  report.hostname = std::string("gaming-pc");
  report.ethernet = std::string("00:1a:2b:3c:4d:5e");
  const std::string text = json::toString(report.toJson());
  EXPECT_NE(text.find(R"("environment":"prod","ethernet_address":"00:1a:2b:3c:4d:5e","hostname":"gaming-pc",)"
                      R"("operating_system")"),
            std::string::npos)
      << text;
}

// A failure reason as a crash reports it, holding a file name in a single-byte encoding.
class ReasonReport final : public ProblemReport {
 public:
  explicit ReasonReport(std::string reason) : ProblemReport("post_mortem", "exception"), reason_(std::move(reason)) {}

 protected:
  void writeDetails(Poco::JSON::Object& data) const override { data.set("failure_reason", reason_); }

 private:
  std::string reason_;
};

TEST_F(ProblemReportTest, TextsThatAreNotValidUtf8BecomeReplacementCharactersInTheJson) {
  ReasonReport report("Cannot open 'C:\\Sp\xE9l\\save.dat'\xE2\x82");
  fix(report);
  report.hostname = std::string("PC-J\xD6RG");

  const std::string text = json::toString(report.toJson());

  EXPECT_NE(text.find(R"("failure_reason":"Cannot open 'C:\\Sp)" "\xEF\xBF\xBD" R"(l\\save.dat')"
                      "\xEF\xBF\xBD" R"(")"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("hostname":"PC-J)" "\xEF\xBF\xBD" R"(RG")"), std::string::npos) << text;
}

TEST_F(ProblemReportTest, DetailsThatFailGiveNoJsonAndAnErrorLine) {
  struct Case {
    TestReport::Details details;
    const char* line;
  };
  const Case cases[] = {
      {TestReport::Details::kStandardFailure, "Failure while generating problem report data. No details today."},
      {TestReport::Details::kOtherFailure, "Unknown failure while generating problem report data."},
  };
  for (const Case& c : cases) {
    const TestReport report("crash", "freeze", c.details);
    lum::testing::LogCapture capture;
    EXPECT_FALSE(report.jsonForm().hasValue());
    EXPECT_EQ(report.toJson().size(), 0u);
    EXPECT_EQ(capture.count(c.line), 2u);
  }
}

TEST_F(ProblemReportTest, TheTextFormNamesEveryField) {
  TestReport report("crash", "freeze", TestReport::Details::kWritten, false);
  fix(report);
  report.logFiles = {"b.log", "a.log"};
  EXPECT_EQ(fmt::format("{}", report),
            "type (crash), unique identifier (0f8fad5b-d9cb-469f-a165-70867728950e), created at "
            "(2025-06-25T21:08:18Z), log files ('a.log', 'b.log'), application type (ZODazodezar), component "
            "version (4.2.0.4), operating system (windows), OS version (Windows10), OS build version (6.1.0), "
            "channel (beta), hostname (<NULL>)), ethernet address (<NULL>), environment (prod), subtype (freeze), "
            "should be sent (false)");
}

TEST(ReportIdTest, IdsOrderByTypeThenSubtypeAndReadSubtypeFirst) {
  const ReportId exception{"post_mortem", "exception"};
  const ReportId signal{"post_mortem", "signal"};
  const ReportId unknown{"post_mortem", "unknown"};
  EXPECT_LT(exception, signal);
  EXPECT_LT(signal, unknown);
  EXPECT_LT((ReportId{"a_type", "zzz"}), exception);
  EXPECT_EQ(fmt::format("{}", exception), "exception (type post_mortem)");
}

TEST(EnvironmentNameTest, EachEnvironmentTypeHasItsName) {
  using environment::EnvironmentType;
  struct Case {
    EnvironmentType type;
    const char* name;
  };
  const Case cases[] = {{EnvironmentType::test, "test"},
                        {EnvironmentType::development, "dev"},
                        {EnvironmentType::preproduction, "preprod"},
                        {EnvironmentType::production, "prod"}};
  for (const Case& c : cases) EXPECT_EQ(internals::environmentName(c.type), c.name);

  lum::testing::LogCapture capture;
  EXPECT_EQ(internals::environmentName(static_cast<EnvironmentType>(7)), "unknown");
  EXPECT_EQ(capture.texts().size(), 1u);
  EXPECT_TRUE(capture.contains("Unknown environment type '7'."));
}

}  // namespace
}  // namespace lum::problem_reports
