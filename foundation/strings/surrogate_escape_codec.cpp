#include "foundation/strings/surrogate_escape_codec.h"

#include <QTextCodec>

#include <string>

#include "foundation/strings/utf8_sequences.h"

namespace lum::fundamentals {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr int kMaximumSequence = 4;

class SurrogateEscapeCodec final : public QTextCodec {
 public:
  QByteArray name() const override { return "lum-UTF-8-surrogate-escape"; }
  // Outside the registered numbers, so that no lookup by number finds it instead of another codec.
  int mibEnum() const override { return 0x4C554D; }

 protected:
  // A stream (QTextDecoder) may end a chunk inside a sequence: its bytes wait in the state.
  QString convertToUnicode(const char* in, int length, ConverterState* state) const override {
    std::string bytes;
    if (state != nullptr) {
      for (int index = 0; index < state->remainingChars; ++index) {
        bytes += static_cast<char>(state->state_data[index]);
      }
      state->remainingChars = 0;
    }
    bytes.append(in, static_cast<std::size_t>(length));
    QString text;
    text.reserve(static_cast<int>(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
      const unsigned char lead = static_cast<unsigned char>(bytes[at]);
      if (lead < 0x80) {
        text += QChar(lead);
        ++at;
        continue;
      }
      const Utf8Sequence sequence = utf8SequenceAt(bytes, at);
      if (sequence.form == Utf8Sequence::Form::CutShort && state != nullptr) {
        for (std::size_t rest = at; rest < bytes.size(); ++rest) {
          state->state_data[state->remainingChars++] = static_cast<unsigned char>(bytes[rest]);
        }
        break;
      }
      if (sequence.form == Utf8Sequence::Form::WellFormed) {
        const char32_t codePoint = decodeUtf8Sequence(bytes, at, sequence.length);
        if (QChar::requiresSurrogates(codePoint)) {
          text += QChar(QChar::highSurrogate(codePoint));
          text += QChar(QChar::lowSurrogate(codePoint));
        } else {
          text += QChar(static_cast<char16_t>(codePoint));
        }
        at += sequence.length;
      } else {
        text += QChar(static_cast<char16_t>(kEscapeBase + lead));
        ++at;
      }
    }
    return text;
  }

  // A stream may end a chunk between the two halves of a pair: the first half waits in the state.
  QByteArray convertFromUnicode(const QChar* in, int length, ConverterState* state) const override {
    std::u16string units;
    if (state != nullptr && state->remainingChars > 0) {
      units += static_cast<char16_t>(state->state_data[0]);
      state->remainingChars = 0;
    }
    for (int index = 0; index < length; ++index) units += in[index].unicode();
    std::string out;
    out.reserve(units.size() * 3);
    for (std::size_t at = 0; at < units.size(); ++at) {
      const char16_t unit = units[at];
      if (QChar::isHighSurrogate(unit)) {
        if (at + 1 == units.size() && state != nullptr) {
          state->state_data[0] = unit;
          state->remainingChars = 1;
          break;
        }
        if (at + 1 < units.size() && QChar::isLowSurrogate(units[at + 1])) {
          appendUtf8(out, QChar::surrogateToUcs4(unit, units[at + 1]));
          ++at;
          continue;
        }
      } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
        out += static_cast<char>(unit - kEscapeBase);
        continue;
      } else if (!QChar::isSurrogate(unit)) {
        appendUtf8(out, unit);
        continue;
      }
      // A lone surrogate that carries no byte.
      if (state != nullptr) ++state->invalidChars;
      out += state != nullptr && (state->flags & ConvertInvalidToNull) ? '\0' : '?';
    }
    return QByteArray(out.data(), static_cast<int>(out.size()));
  }
};

static_assert(kMaximumSequence - 1 <= static_cast<int>(sizeof(QTextCodec::ConverterState::state_data) /
                                                       sizeof(QTextCodec::ConverterState::state_data[0])));

}  // namespace

QTextCodec* surrogateEscapeCodec() {
  // Qt owns every codec and deletes it at exit.
  static QTextCodec* const codec = new SurrogateEscapeCodec;
  return codec;
}

void installSurrogateEscapeLocaleCodec() { QTextCodec::setCodecForLocale(surrogateEscapeCodec()); }

}  // namespace lum::fundamentals
