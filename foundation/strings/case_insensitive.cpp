#include "foundation/strings/case_insensitive.h"

#include <QString>

#include <algorithm>
#include <compare>

#include "foundation/strings/unicode_conversion.h"

namespace lum::fundamentals {
namespace {

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Deliberately not std::tolower: that one follows the C locale of the process.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Orders by folded form, then by byte length, so that "equivalent" means exactly equalsIgnoreCase.
std::weak_ordering compareIgnoreCase(std::string_view a, std::string_view b) {
  if (isAscii(a) && isAscii(b)) {
    // ASCII folding keeps byte lengths, so the folded comparison already settles the length.
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(),
                                                  [](char x, char y) { return asciiLower(x) <=> asciiLower(y); });
  }
  // Invalid UTF-8 would fold every bad sequence to U+FFFD, making different texts equal. Such texts have
  // no letters to fold: they order after every valid text, among themselves by their bytes.
  const bool aValid = isValidUtf8(a);
  const bool bValid = isValidUtf8(b);
  if (!aValid || !bValid) {
    if (aValid != bValid) return aValid ? std::weak_ordering::less : std::weak_ordering::greater;
    return a <=> b;
  }
  const std::weak_ordering folded = toLower(a) <=> toLower(b);
  if (folded != 0) return folded;
  return a.size() <=> b.size();
}

}  // namespace

std::string toLower(std::string_view text) {
  if (isAscii(text)) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), asciiLower);
    return lowered;
  }
  // QString::toLower uses the Unicode tables alone; QLocale::toLower would follow the user's locale.
  return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toLower().toStdString();
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compareIgnoreCase(a, b) == 0;
}

bool lessIgnoreCase(std::string_view a, std::string_view b) { return compareIgnoreCase(a, b) < 0; }

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool endsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equalsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace lum::fundamentals
