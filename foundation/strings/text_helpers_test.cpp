#include <QDateTime>
#include <QRegularExpression>

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/error_handling/traced_error.h"
#include "foundation/strings/bounded_for_log.h"
#include "foundation/strings/iso_time.h"
#include "foundation/strings/json_to_string.h"
#include "foundation/strings/mask_for_log.h"
#include "foundation/strings/random_characters.h"
#include "foundation/strings/trim.h"
#include "foundation/strings/uuid.h"

namespace lum::fundamentals {
namespace {

// A text of `length` bytes in which every position is recognisable.
std::string sample(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('!' + i % 90));
  return text;
}

TEST(MaskForLogTest, KeepsAtMostAQuarterAtEachEnd) {
  struct Case {
    std::size_t length;
    std::size_t keptAtEachEnd;
  };
  const std::vector<Case> cases = {{0, 0},   {3, 0},   {4, 1},   {7, 1},    {8, 2},    {15, 2},  {16, 4},
                                   {31, 4},  {32, 8},  {63, 8},  {64, 16},  {127, 16}, {128, 32}, {1000, 32}};
  for (const Case& c : cases) {
    const std::string text = sample(c.length);
    const std::string expected =
        text.substr(0, c.keptAtEachEnd) + "..." + text.substr(c.length - c.keptAtEachEnd);
    EXPECT_EQ(maskForLog(text), expected) << "length " << c.length;
  }
  EXPECT_EQ(maskForLog("abc"), "...");
  EXPECT_EQ(maskForLog("abcd"), "a...d");
}

TEST(BoundedForLogTest, CutsAtACharacterBoundary) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string bounded;
  };
  const std::string euro = "\xE2\x82\xAC";     // three bytes
  const std::string clef = "\xF0\x9D\x84\x9E";  // four bytes
  const std::vector<Case> cases = {
      {"short", 512, "short"},
      {std::string(512, 'x'), 512, std::string(512, 'x')},
      {std::string(513, 'x'), 512, std::string(512, 'x').append("...")},
      {"ab\xC3\xA9", 3, "ab..."},
      {"ab\xC3\xA9", 4, "ab\xC3\xA9"},
      {"a" + euro + "b", 2, "a..."},
      {"a" + euro + "b", 3, "a..."},
      {"a" + euro + "b", 4, "a" + euro + "..."},
      {clef + clef, 7, clef + "..."},
      {euro, 2, "..."},
      {"abc", 0, "..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(boundedForLog(c.text, c.limit), c.bounded)
        << testing::PrintToString(c.text) << " to " << c.limit;
  }
}

TEST(TrimTest, RemovesCLocaleWhiteSpaceOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const std::vector<Case> cases = {
      {" \tvalue\r\n", "value"},
      {"\v\fin side \t text\f", "in side \t text"},
      {" \t\r\n\v\f", ""},
      {"", ""},
      {"value", "value"},
      // U+00A0 (no-break space) and U+2003 (em space) are characters, not C-locale white space.
      {"\xC2\xA0x\xE2\x80\x83", "\xC2\xA0x\xE2\x80\x83"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim(c.text), c.trimmed) << testing::PrintToString(c.text);
}

TEST(RandomCharactersTest, GivesUpperCaseLettersAndDiffers) {
  const std::string first = generateRandomCharacters(8);
  ASSERT_EQ(first.size(), 8u);
  for (char c : first) EXPECT_TRUE(c >= 'A' && c <= 'Z') << c;
  EXPECT_NE(generateRandomCharacters(8), first);  // equal with probability 26^-8

  // Over many letters every one of the 26 turns up and nothing else does.
  const std::string many = generateRandomCharacters(255) + generateRandomCharacters(255) +
                           generateRandomCharacters(255) + generateRandomCharacters(255);
  for (char letter = 'A'; letter <= 'Z'; ++letter) EXPECT_NE(many.find(letter), std::string::npos) << letter;
  EXPECT_EQ(many.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
}

TEST(RandomCharactersTest, ZeroIsAnError) {
  try {
    generateRandomCharacters(0);
    FAIL() << "no error";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "Cannot generate zero random characters.");
  }
}

TEST(UuidTest, IsAFreshVersionFourUuidWithoutBraces) {
  const QString uuid = createUuidString();
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                  .match(uuid)
                  .hasMatch())
      << uuid.toStdString();
  EXPECT_NE(createUuidString(), uuid);
}

TEST(IsoTimeTest, IsTheCurrentUtcTimeToTheSecond) {
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  const std::string text = currentTimeIso();
  const qint64 after = QDateTime::currentSecsSinceEpoch();

  ASSERT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)")
                  .match(QString::fromStdString(text))
                  .hasMatch())
      << text;
  const QDateTime parsed = QDateTime::fromString(QString::fromStdString(text), Qt::ISODate);
  EXPECT_EQ(parsed.timeSpec(), Qt::UTC);
  EXPECT_GE(parsed.toSecsSinceEpoch(), before);
  EXPECT_LE(parsed.toSecsSinceEpoch(), after);
}

TEST(JsonToStringTest, IsCompactInTheObjectsOrder) {
  Poco::JSON::Object object(Poco::JSON_PRESERVE_KEY_ORDER);
  object.set("zeta", 1);
  Poco::JSON::Array::Ptr array = new Poco::JSON::Array;
  array->add(true);
  array->add(Poco::Dynamic::Var());
  object.set("alpha", array);
  Poco::JSON::Object::Ptr nested = new Poco::JSON::Object;
  nested->set("quote", std::string("say \"hi\""));
  object.set("nested", nested);

  EXPECT_EQ(json::toString(object), R"({"zeta":1,"alpha":[true,null],"nested":{"quote":"say \"hi\""}})");
  EXPECT_EQ(json::toString(Poco::JSON::Object()), "{}");
}

}  // namespace
}  // namespace lum::fundamentals
