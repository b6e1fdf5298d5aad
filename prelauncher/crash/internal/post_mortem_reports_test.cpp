/*
 * Checks the two forms of a post-mortem report: the JSON "data" object, compared as exact text,
 * and the formatted text with its log files. The fixture sets the process-wide report defaults
 * before each test and clears them afterwards, so the tests do not depend on their order.
 */
#include "prelauncher/crash/internal/post_mortem_reports.h"

#include <Poco/JSON/Object.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/strings/json_to_string.h"
#include "telemetry/problem_reports/report_defaults.h"
#include "tests/support/temporary_user_folders.h"

namespace lum::crash_handling::internals {
namespace {

using fundamentals::Optional;

class PostMortemReportsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { lum::testing::TemporaryUserFolders::forTheProcess(); }
  void SetUp() override { problem_reports::setReportDefaults("ZODazodezar", "master"); }
  void TearDown() override { problem_reports::internals::clearReportDefaults(); }

  // Poco's JSON object sorts its keys by default, so the expected texts list "game_id" before
  // "stack_trace" although writeDetails sets them the other way round.
  static std::string dataOf(const PostMortemType& report) {
    return json::toString(report.toJson().get("data").extract<Poco::JSON::Object>());
  }
};

TEST_F(PostMortemReportsTest, EachKindWritesItsSubtypeAndCrashDetails) {
  using Make = std::function<std::unique_ptr<PostMortemType>(std::string, Optional<std::string>, std::string)>;
  // A factory and the trace it is given, then the subtype and the exact "data" text expected;
  // reason "Boom" and game "42" are the same for each case.
  struct Case {
    Make make;
    Optional<std::string> stackTrace;
    const char* subtype;
    const char* data;
  };
  const Case cases[] = {
      {[](auto reason, auto trace, auto game) {
         // The factories return the base pointer, which lets one loop check three unrelated final
         // classes.
         return std::make_unique<ExceptionPostMortemReport>(reason, trace, game);
       },
       std::string("#0 main"), "exception",
       R"({"failure_reason":"Boom","game_id":"42","problem_sub_type":"exception","stack_trace":"#0 main"})"},
      // A stack trace that is known but empty is still written.
      {[](auto reason, auto trace, auto game) {
         return std::make_unique<ExceptionPostMortemReport>(reason, trace, game);
       },
       std::string(), "exception",
       R"({"failure_reason":"Boom","game_id":"42","problem_sub_type":"exception","stack_trace":""})"},
      {[](auto reason, auto trace, auto game) { return std::make_unique<SignalPostMortemReport>(reason, trace, game); },
       {}, "signal", R"({"failure_reason":"Boom","game_id":"42","problem_sub_type":"signal"})"},
      {[](auto reason, auto trace, auto game) {
         return std::make_unique<UnknownPostMortemReport>(reason, trace, game);
       },
       {}, "unknown", R"({"failure_reason":"Boom","game_id":"42","problem_sub_type":"unknown"})"},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<PostMortemType> report = c.make("Boom", c.stackTrace, "42");
    EXPECT_EQ(report->type, "post_mortem");
    EXPECT_EQ(report->subtype, c.subtype);
    // The outer parentheses are needed: the preprocessor would otherwise split the macro's
    // argument at the comma inside the braces.
    EXPECT_EQ((report->reportId()), (problem_reports::ReportId{"post_mortem", c.subtype}));
    EXPECT_TRUE(report->shouldSend());
    // Comparing the whole text also catches a key too many, such as a "stack_trace" for a crash
    // without one.
    EXPECT_EQ(dataOf(*report), c.data);
  }
}

TEST_F(PostMortemReportsTest, TheTextFormListsTheSevenLogFilesSorted) {
  const SignalPostMortemReport report("Signal: 11", {}, "Unknown");
  const std::string text = fmt::format("{}", report);
  // The names sit in a std::set, which orders them by character: '-' comes before '.', so
  // "DOVazizive-Ready.log" precedes "DOVazizive.log" whatever the order of insertion.
  EXPECT_NE(text.find("log files ('DOVazizive-BackgroundNormal.log', 'DOVazizive-BackgroundPrefetch.log', "
                      "'DOVazizive-Move.log', 'DOVazizive-Ready.log', 'DOVazizive.log', 'RADeveveveroru.log', "
                      "'ZODazodezar.log')"),
            std::string::npos)
      << text;
  // The JSON form carries no log-file list.
  EXPECT_EQ(json::toString(report.toJson()).find(".log"), std::string::npos);
}

}  // namespace
}  // namespace lum::crash_handling::internals
