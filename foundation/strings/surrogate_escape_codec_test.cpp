#include "foundation/strings/surrogate_escape_codec.h"

#include <gtest/gtest.h>

#include <QTextCodec>
#include <QTextDecoder>
#include <QTextEncoder>
#include <memory>
#include <string>
#include <vector>

#include "foundation/strings/local_bytes.h"

namespace lum::fundamentals {
namespace {

using namespace std::string_literals;

QString decode(const std::string& bytes) {
  return surrogateEscapeCodec()->toUnicode(bytes.data(), static_cast<int>(bytes.size()));
}

std::string encode(const QString& text) { return surrogateEscapeCodec()->fromUnicode(text).toStdString(); }

TEST(SurrogateEscapeCodecTest, WellFormedUtf8DecodesAsUtf8) {
  for (const std::string& text : {""s, "plain"s, "a\0b"s, "J\xC3\xBCrgen \xE2\x82\xAC \xEF\xBF\xBF"s,
                                  "\xF0\x9F\x8E\xAE \xF4\x8F\xBF\xBF"s}) {
    EXPECT_EQ(decode(text), QString::fromUtf8(text.data(), static_cast<int>(text.size()))) << text;
    EXPECT_EQ(encode(decode(text)), text);
  }
}

TEST(SurrogateEscapeCodecTest, EachByteOfAnIllFormedSequenceIsEscapedAndComesBack) {
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  const std::vector<Case> cases = {
      {"g\xE9me\xFF"s, u"g\xDCE9me\xDCFF"},
      {"arg\xFFx"s, u"arg\xDCFFx"},
      {"\xED\xA0\x80"s, u"\xDCED\xDCA0\xDC80"},                // an encoded surrogate
      {"\xC0\xAF"s, u"\xDCC0\xDCAF"},                          // overlong
      {"\xF4\x90\x80\x80"s, u"\xDCF4\xDC90\xDC80\xDC80"},      // above U+10FFFF
      {"\xE2\x82"s, u"\xDCE2\xDC82"},                          // cut short at the end
      {"\xE2\x82x\xC3\xA9"s, u"\xDCE2\xDC82x\u00E9"},          // cut short, then well-formed
      {"\x80\xBF"s, u"\xDC80\xDCBF"},                          // continuation bytes alone
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes).toStdU16String(), c.text) << c.bytes;
    EXPECT_EQ(encode(QString::fromStdU16String(c.text)), c.bytes) << c.bytes;
  }
}

TEST(SurrogateEscapeCodecTest, LoneSurrogatesThatCarryNoByteEncodeAsQuestionMarks) {
  EXPECT_EQ(encode(QString::fromStdU16String(u"a\xD800" u"b\xDC7F" u"c\xDD00")), "a?b?c?");
}

TEST(SurrogateEscapeCodecTest, AStreamCutAnywhereGivesWhatTheWholeGives) {
  const std::string bytes = "g\xE9 \xC3\xA9 \xF0\x9F\x8E\xAE \xE2\x82 \xFF"s;
  const QString whole = decode(bytes);
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    const std::unique_ptr<QTextDecoder> decoder(surrogateEscapeCodec()->makeDecoder());
    QString text = decoder->toUnicode(bytes.data(), static_cast<int>(cut));
    text += decoder->toUnicode(bytes.data() + cut, static_cast<int>(bytes.size() - cut));
    EXPECT_EQ(text, whole) << "cut at " << cut;

    const std::unique_ptr<QTextEncoder> encoder(surrogateEscapeCodec()->makeEncoder());
    const int at = static_cast<int>(std::min<std::size_t>(cut, static_cast<std::size_t>(whole.size())));
    QByteArray back = encoder->fromUnicode(whole.constData(), at);
    back += encoder->fromUnicode(whole.constData() + at, whole.size() - at);
    EXPECT_EQ(back.toStdString(), bytes) << "cut at " << at;
  }
}

TEST(SurrogateEscapeCodecTest, AsTheLocalesCodecFileNamesAndArgumentsKeepTheirBytes) {
  installSurrogateEscapeLocaleCodec();
  for (const std::string& bytes :
       {"/tmp/g\xE9me\xFF/bin"s, "arg\xFFx"s, "\xED\xA0\x80"s, "d\xC3\xA9j\xC3\xA0"s}) {
    EXPECT_EQ(toLocalBytes(fromLocalBytes(bytes)), bytes);
    EXPECT_EQ(QString::fromLocal8Bit(bytes.data(), static_cast<int>(bytes.size())).toLocal8Bit().toStdString(),
              bytes);
  }
  EXPECT_EQ(fromLocalBytes("d\xC3\xA9j\xC3\xA0"), QString::fromUtf8("d\xC3\xA9j\xC3\xA0"));
}

}  // namespace
}  // namespace lum::fundamentals
