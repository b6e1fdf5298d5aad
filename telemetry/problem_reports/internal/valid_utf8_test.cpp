#include "telemetry/problem_reports/internal/valid_utf8.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <gtest/gtest.h>

#include <string>

#include "foundation/strings/json_to_string.h"

namespace lum::problem_reports::internals {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(ValidUtf8Test, IllFormedSequencesBecomeOneReplacementEachAndTheRestStays) {
  const struct {
    const char* name;
    std::string text;
    std::string valid;
  } cases[] = {
      {"Ascii", "C:\\Games\\1234", "C:\\Games\\1234"},
      {"WellFormed", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE \xEF\xBB\xBF",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE \xEF\xBB\xBF"},
      {"EmbeddedZero", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"Latin1FileName", "Sp\xE9l.exe", "Sp" + kFffd + "l.exe"},
      {"StrayContinuation", "a\x80z", "a" + kFffd + "z"},
      {"CutOffBeforeAQuote", "\xE2\x82\"", kFffd + "\""},
      {"CutOffAtTheEnd", "ab\xF0\x9F\x8E", "ab" + kFffd},
      {"Overlong", "\xC0\xAF", kFffd + kFffd},
      {"OverlongThreeBytes", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
      {"Surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"AboveTheLastCodePoint", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"ImpossibleBytes", "\xFE\xFF", kFffd + kFffd},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(toValidUtf8(testCase.text), testCase.valid);
  }
}

TEST(ValidUtf8Test, EveryTextOfAnObjectIsMadeValidInNestedObjectsAndArraysToo) {
  Poco::JSON::Object inner;
  inner.set("reason", std::string("Cannot open 'Sp\xE9l.sav'"));
  Poco::JSON::Array list;
  list.add(std::string("\xFF"));
  list.add(7);
  Poco::JSON::Object::Ptr shared = new Poco::JSON::Object;
  shared->set("name", std::string("x\xC3"));
  Poco::JSON::Object root;
  root.set("data", inner);
  root.set("list", list);
  root.set("shared", shared);
  root.set("type", std::string("post_mortem"));

  makeTextsValidUtf8(root);

  EXPECT_EQ(json::toString(root), "{\"data\":{\"reason\":\"Cannot open 'Sp" + kFffd + "l.sav'\"},\"list\":[\"" +
                                      kFffd + "\",7],\"shared\":{\"name\":\"x" + kFffd +
                                      "\"},\"type\":\"post_mortem\"}");
}

}  // namespace
}  // namespace lum::problem_reports::internals
