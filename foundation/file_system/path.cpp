/*
 * Turns text into checked Path values and derives other forms from them. Every result goes back
 * through the constructor, so trimming and validation apply to normalised and joined paths as
 * well.
 */
#include "foundation/file_system/path.h"

#include <QDir>

#include <array>

#include "foundation/file_system/path_error.h"
#include "foundation/file_system/path_platform.h"
#include "foundation/strings/local_bytes.h"

namespace lum::file_system {
namespace {

// Roots such as "C:\" are at most this long and keep their separator.
constexpr std::size_t kLongestRoot = 3;

// In the order in which they are reported when a text holds several.
constexpr std::array<char, 6> kForbiddenCharacters = {'<', '>', '"', '|', '?', '*'};

// Removes one separator at most: on Linux "/a//" becomes "/a/", and "ab/" stays as it is because
// it has only 3 characters.
std::string withoutTrailingSeparator(std::string text) {
  if (text.size() > kLongestRoot && text.back() == platformSeparator()) text.pop_back();
  return text;
}

}  // namespace

char platformSeparator() { return QDir::separator().toLatin1(); }

void validateIllegalCharacters(std::string_view text) {
  for (const char forbidden : kForbiddenCharacters) {
    if (text.find(forbidden) != std::string_view::npos) {
      throw PathError(std::string(text),
                      std::string("Cannot contain the file-system illegal character '") + forbidden + "'.");
    }
  }
}

// Trimming comes first, so an error quotes the trimmed text.
Path::Path(std::string text) : text_(withoutTrailingSeparator(std::move(text))) {
  validateIllegalCharacters(text_);
  if (text_.empty()) throw PathError(text_, "The path cannot be empty.");
}

// May throw for a valid relative path, when the working directory itself contains a forbidden
// character.
Path Path::normalised() const {
  const QString absolute = QDir(fundamentals::fromLocalBytes(text_)).absolutePath();
  return Path(fundamentals::toLocalBytes(internals::foldCaseForFileSystem(QDir::cleanPath(absolute))));
}

Path Path::toNativeSeparators() const {
  const QString native = QDir::toNativeSeparators(fundamentals::fromLocalBytes(normalised().string()));
  return Path(fundamentals::toLocalBytes(native));
}

// On Linux "data" / "/x" gives "data//x", while "data" / "" loses its added separator again and
// gives "data".
Path operator/(const Path& left, std::string_view right) {
  std::string joined;
  joined.reserve(left.text_.size() + 1 + right.size());
  joined.append(left.text_).push_back(platformSeparator());
  joined.append(right);
  return Path(std::move(joined));
}

Path operator/(const Path& left, const Path& right) { return left / std::string_view(right.text_); }

}  // namespace lum::file_system
