#include "foundation/strings/unicode_conversion.h"

namespace lum::fundamentals {

QString toQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
}

}  // namespace lum::fundamentals
