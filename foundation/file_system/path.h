#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace lum::file_system {

// A UTF-8 path, checked when it is made: never empty, none of the characters that Windows forbids
// (< > " | ? *), and no trailing platform separator unless the text is at most 3 characters long
// (a root such as C:\ keeps it). Making one never touches the disk. Throws PathError.
class Path {
 public:
  explicit Path(std::string text);

  const std::string& string() const noexcept { return text_; }

  // Absolute (against the current working directory) and cleaned, with "/" separators; lower-cased
  // only where the file system ignores case (not on Linux).
  Path normalised() const;
  // The normalised form with the platform's separators.
  Path toNativeSeparators() const;

  // left + platform separator + right, validated; separators are neither removed nor merged.
  friend Path operator/(const Path& left, std::string_view right);
  friend Path operator/(const Path& left, const Path& right);

 private:
  std::string text_;
};

// Throws PathError (naming the whole text) for the first forbidden character in the order < > " | ? *.
// "/", ":" and "\" pass anywhere.
void validateIllegalCharacters(std::string_view text);

// The separator Qt reports for the platform, as one byte.
char platformSeparator();

}  // namespace lum::file_system

// "{}" writes the stored text, "{:n}" the normalised form; nothing else is accepted.
template <>
struct fmt::formatter<lum::file_system::Path> {
  constexpr auto parse(fmt::format_parse_context& context) {
    auto it = context.begin();
    if (it != context.end() && *it == 'n') {
      normalised_ = true;
      ++it;
    }
    if (it != context.end() && *it != '}') throw fmt::format_error("invalid format specifier for Path");
    return it;
  }

  template <typename FormatContext>
  auto format(const lum::file_system::Path& path, FormatContext& context) const {
    if (normalised_) return fmt::format_to(context.out(), "{}", path.normalised().string());
    return fmt::format_to(context.out(), "{}", path.string());
  }

 private:
  bool normalised_ = false;
};
