#include "foundation/strings/utf8_sequences.h"

namespace lum::fundamentals {

Utf8Sequence utf8SequenceAt(std::string_view text, std::size_t position) {
  const auto byteAt = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
  const unsigned char lead = byteAt(position);
  if (lead < 0x80) return {Utf8Sequence::Form::WellFormed, 1};
  std::size_t length = 0;
  // The range of the second byte excludes overlong forms, surrogates and values above U+10FFFF.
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
    return {Utf8Sequence::Form::IllFormed, 0};
  }
  for (std::size_t index = 1; index < length; ++index) {
    const std::size_t at = position + index;
    if (at >= text.size()) return {Utf8Sequence::Form::CutShort, index};
    if (byteAt(at) < low || byteAt(at) > high) return {Utf8Sequence::Form::IllFormed, index};
    low = 0x80;
    high = 0xBF;
  }
  return {Utf8Sequence::Form::WellFormed, length};
}

char32_t decodeUtf8Sequence(std::string_view text, std::size_t position, std::size_t length) {
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t codePoint = static_cast<unsigned char>(text[position]) & kLeadBits[length];
  for (std::size_t index = 1; index < length; ++index) {
    const auto byte = static_cast<unsigned char>(text[position + index]);
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  return codePoint;
}

void appendUtf8(std::string& out, char32_t codePoint) {
  const auto put = [&](char32_t byte) { out.push_back(static_cast<char>(byte)); };
  if (codePoint < 0x80) {
    put(codePoint);
  } else if (codePoint < 0x800) {
    put(0xC0 | (codePoint >> 6));
    put(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    put(0xE0 | (codePoint >> 12));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  } else {
    put(0xF0 | (codePoint >> 18));
    put(0x80 | ((codePoint >> 12) & 0x3F));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace lum::fundamentals
