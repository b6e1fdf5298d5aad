#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace lum::fundamentals {

// Strict conversions at the former Windows boundaries: invalid input (malformed or overlong UTF-8,
// encoded or unpaired surrogates, code points above U+10FFFF) throws StringError and gives no partial
// result. Embedded zero characters are converted like any other.
std::u16string toWideString(std::string_view utf8);
std::string toUtf8String(std::u16string_view utf16);

// Whether `text` is UTF-8 that toWideString accepts.
bool isValidUtf8(std::string_view text);

// Lenient, as QString::fromStdString: invalid sequences become U+FFFD.
QString toQString(std::string_view utf8);

}  // namespace lum::fundamentals
