#include "foundation/strings/case_insensitive.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <map>
#include <string>
#include <vector>

namespace lum::fundamentals {
namespace {

struct AffixCase {
  std::string text;
  std::string affix;
  bool starts;
  bool ends;
};

TEST(CaseInsensitiveTest, EqualityIgnoresAsciiCaseButNeverByteLength) {
  EXPECT_TRUE(equalsIgnoreCase("Content-Type", "content-type"));
  EXPECT_TRUE(equalsIgnoreCase("", ""));
  EXPECT_FALSE(equalsIgnoreCase("ABC", "abcd"));
  EXPECT_FALSE(equalsIgnoreCase("abc", "abd"));
  EXPECT_TRUE(equalsIgnoreCase("\xC3\x84rger", "\xC3\xA4RGER"));  // Ärger / äRGER
  // The Kelvin sign lower-cases to "k", but its three bytes never equal one.
  EXPECT_FALSE(equalsIgnoreCase("\xE2\x84\xAA", "k"));
}

TEST(CaseInsensitiveTest, PrefixAndSuffixTable) {
  const std::vector<AffixCase> cases = {
      {"Bearer abc.def", "bearer ", true, false},
      {"LINK.LNK", ".lnk", false, true},
      {"LINK.LNK", "link", true, false},
      {"lnk", ".lnk", false, false},  // affix longer than the text
      {"anything", "", true, true},
      {"", "", true, true},
      // The affix would cut the two-byte "Ä" in half.
      {"\xC3\x84X", "\xC3", true, false},
      {"X\xC3\x84", "\x84", false, true},
  };
  for (const AffixCase& c : cases) {
    EXPECT_EQ(startsWithIgnoreCase(c.text, c.affix), c.starts) << c.text << " / " << c.affix;
    EXPECT_EQ(endsWithIgnoreCase(c.text, c.affix), c.ends) << c.text << " / " << c.affix;
  }
}

TEST(CaseInsensitiveTest, ToLowerFoldsAsciiAndUnicode) {
  EXPECT_EQ(toLower("Content-TYPE 123"), "content-type 123");
  EXPECT_EQ(toLower("\xC3\x84\xC3\x96\xC3\x9C"), "\xC3\xA4\xC3\xB6\xC3\xBC");  // ÄÖÜ -> äöü
  EXPECT_EQ(toLower(""), "");
}

// Equality and ordering must agree on every pair, including texts whose lower-case forms have other
// byte lengths, or a case-insensitive map could hold two keys that compare equal.
TEST(CaseInsensitiveTest, OrderingAgreesWithEquality) {
  const std::vector<std::string> texts = {
      "k", "K", "\xE2\x84\xAA" /* Kelvin sign */, "i", "I", "\xC4\xB0" /* I with dot */,
      "\xC4\xB1" /* dotless i */, "ss", "\xC3\x9F" /* sharp s */, "\xE1\xBA\x9E" /* capital sharp s */,
      "Accept", "ACCEPT", "accept-encoding", "", "\xC3\x28", "\xC3\x29", "\xFF", "\xFE", "A\xFF", "a\xFF",
      "\xEF\xBF\xBD" /* U+FFFD itself */,
  };
  for (const std::string& a : texts) {
    EXPECT_FALSE(lessIgnoreCase(a, a)) << a;
    for (const std::string& b : texts) {
      const bool equivalent = !lessIgnoreCase(a, b) && !lessIgnoreCase(b, a);
      EXPECT_EQ(equalsIgnoreCase(a, b), equivalent) << "'" << a << "' vs '" << b << "'";
      if (lessIgnoreCase(a, b)) {
        EXPECT_FALSE(lessIgnoreCase(b, a)) << a << " / " << b;
      }
      for (const std::string& c : texts) {
        if (lessIgnoreCase(a, b) && lessIgnoreCase(b, c)) {
          EXPECT_TRUE(lessIgnoreCase(a, c)) << a << " / " << b << " / " << c;
        }
      }
    }
  }

  std::map<std::string, int, CaseInsensitiveLess> map;
  for (const std::string& text : texts) map.emplace(text, 0);
  for (auto it = map.begin(); it != map.end(); ++it) {
    for (auto other = std::next(it); other != map.end(); ++other) {
      EXPECT_FALSE(equalsIgnoreCase(it->first, other->first)) << it->first << " / " << other->first;
    }
  }
  EXPECT_EQ(map.count("content-type"), 0u);
  EXPECT_EQ(map.count(std::string_view("aCcEpT")), 1u);
}

// Both would read as U+FFFD; they are different texts all the same.
TEST(CaseInsensitiveTest, InvalidUtf8ComparesByItsBytes) {
  EXPECT_FALSE(equalsIgnoreCase("\xFF", "\xFE"));
  EXPECT_FALSE(equalsIgnoreCase("\xC3\x28x", "\xFF(x"));
  EXPECT_FALSE(equalsIgnoreCase("A\xFF", "a\xFF"));
  EXPECT_TRUE(equalsIgnoreCase("a\xFF", "a\xFF"));
  EXPECT_TRUE(lessIgnoreCase("\xFE", "\xFF"));
  EXPECT_FALSE(lessIgnoreCase("\xFF", "\xFE"));
  EXPECT_TRUE(lessIgnoreCase("\xE2\x84\xAA", "\xFE"));  // valid texts come first
  EXPECT_FALSE(endsWithIgnoreCase("file.\xFF", ".\xFE"));

  std::map<std::string, int, CaseInsensitiveLess> map{{"\xFF", 1}, {"\xFE", 2}};
  EXPECT_EQ(map.size(), 2u);
}

TEST(CaseInsensitiveTest, OrdersByLowerCasedBytes) {
  EXPECT_TRUE(lessIgnoreCase("ACCEPT", "accept-encoding"));
  EXPECT_TRUE(lessIgnoreCase("a", "B"));  // plain byte order would put "B" first
  EXPECT_FALSE(lessIgnoreCase("b", "A"));
  EXPECT_TRUE(lessIgnoreCase("Zeta", "\xC3\x84"));  // every non-ASCII byte orders after ASCII
}

// Turkish rules would lower-case "I" to the dotless "ı"; names such as "TITLE" or "FILE.INI" must fold
// the same way whatever the user's locale.
class TurkishLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedQtLocale_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    savedCLocale_ = std::setlocale(LC_ALL, nullptr);
    try {
      savedGlobal_ = std::locale::global(std::locale("tr_TR.UTF-8"));
      std::setlocale(LC_ALL, "tr_TR.UTF-8");
      systemLocaleSet_ = true;
    } catch (const std::runtime_error&) {
      // Not installed here: the Qt default locale alone still proves the independence.
    }
  }
  void TearDown() override {
    QLocale::setDefault(savedQtLocale_);
    if (systemLocaleSet_) {
      std::locale::global(savedGlobal_);
      std::setlocale(LC_ALL, savedCLocale_.c_str());
    }
  }

 private:
  QLocale savedQtLocale_;
  std::string savedCLocale_;
  std::locale savedGlobal_;
  bool systemLocaleSet_ = false;
};

TEST_F(TurkishLocaleTest, FoldingIgnoresTheLocale) {
  ASSERT_EQ(QLocale().language(), QLocale::Turkish);
  EXPECT_EQ(toLower("TITLE"), "title");
  EXPECT_EQ(toLower("\xC3\x87IKI\xC5\x9E"), "\xC3\xA7iki\xC5\x9F");  // ÇIKIŞ -> çikiş, not çıkış
  EXPECT_TRUE(equalsIgnoreCase("FILE.INI", "file.ini"));
  EXPECT_TRUE(startsWithIgnoreCase("AUTHORIZATION: x", "authorization"));
  EXPECT_TRUE(endsWithIgnoreCase("SETUP.EXE", ".exe"));
  EXPECT_FALSE(lessIgnoreCase("ID", "id"));
  EXPECT_FALSE(lessIgnoreCase("id", "ID"));
}

}  // namespace
}  // namespace lum::fundamentals
