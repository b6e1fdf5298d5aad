#include "foundation/strings/surrogate_escape_codec.h"

#include <QTextCodec>

#include <string>

namespace lum::fundamentals {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr int kMaximumSequence = 4;

// The length of the well-formed sequence at `at` (Unicode's table of well-formed UTF-8), 0 when it is
// ill-formed there, and -1 when the bytes end inside a sequence that is well-formed so far.
int sequenceLength(const std::string& bytes, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(bytes[at]);
  int length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (int index = 1; index < length; ++index) {
    if (at + static_cast<std::size_t>(index) >= bytes.size()) return -1;
    const unsigned char byte = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(index)]);
    if (byte < low || byte > high) return 0;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

char32_t decodeSequence(const std::string& bytes, std::size_t at, int length) {
  static constexpr unsigned char kLeadMasks[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t codePoint = static_cast<unsigned char>(bytes[at]) & kLeadMasks[length];
  for (int index = 1; index < length; ++index) {
    const unsigned char byte = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(index)]);
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  return codePoint;
}

void appendUtf8(QByteArray& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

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
      const int sequence = sequenceLength(bytes, at);
      if (sequence < 0 && state != nullptr) {
        for (std::size_t rest = at; rest < bytes.size(); ++rest) {
          state->state_data[state->remainingChars++] = static_cast<unsigned char>(bytes[rest]);
        }
        break;
      }
      if (sequence > 0) {
        const char32_t codePoint = decodeSequence(bytes, at, sequence);
        if (QChar::requiresSurrogates(codePoint)) {
          text += QChar(QChar::highSurrogate(codePoint));
          text += QChar(QChar::lowSurrogate(codePoint));
        } else {
          text += QChar(static_cast<char16_t>(codePoint));
        }
        at += static_cast<std::size_t>(sequence);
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
    QByteArray out;
    out.reserve(static_cast<int>(units.size()) * 3);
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
    return out;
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
