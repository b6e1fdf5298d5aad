#pragma once

#include <fmt/format.h>

#include <QMetaType>
#include <QString>
#include <string_view>
#include <utility>

namespace lum::environment {

namespace internals {

// An identifier text that is its own type, so that a game, a DLC and a goodie identifier cannot be
// mixed up. Compared and ordered as its text.
template <typename Tag>
class TextIdentifier {
 public:
  TextIdentifier() = default;
  explicit TextIdentifier(QString text) : text_(std::move(text)) {}

  const QString& value() const noexcept { return text_; }

  friend bool operator==(const TextIdentifier& left, const TextIdentifier& right) {
    return left.text_ == right.text_;
  }
  friend bool operator<(const TextIdentifier& left, const TextIdentifier& right) {
    return left.text_ < right.text_;
  }

 private:
  QString text_;
};

}  // namespace internals

using LumGameId = internals::TextIdentifier<struct LumGameIdTag>;
using LumDlcId = internals::TextIdentifier<struct LumDlcIdTag>;
using LumGoodieId = internals::TextIdentifier<struct LumGoodieIdTag>;

}  // namespace lum::environment

Q_DECLARE_METATYPE(lum::environment::LumGameId)
Q_DECLARE_METATYPE(lum::environment::LumDlcId)
Q_DECLARE_METATYPE(lum::environment::LumGoodieId)

// Written as the identifier's text, with the options of a text argument.
template <typename Tag>
struct fmt::formatter<lum::environment::internals::TextIdentifier<Tag>> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(const lum::environment::internals::TextIdentifier<Tag>& identifier,
              FormatContext& context) const {
    const std::string text = identifier.value().toStdString();
    return fmt::formatter<std::string_view>::format(text, context);
  }
};
