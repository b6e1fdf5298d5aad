#pragma once

#include <QByteArray>
#include <QString>

#include <fmt/format.h>

#include <string_view>

// A QString is written as UTF-8, a QByteArray's bytes as they are, both with fmt's string format options.
template <>
struct fmt::formatter<QString> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(const QString& text, Context& context) const {
    const QByteArray utf8 = text.toUtf8();
    return fmt::formatter<std::string_view>::format(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), context);
  }
};

template <>
struct fmt::formatter<QByteArray> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(const QByteArray& bytes, Context& context) const {
    return fmt::formatter<std::string_view>::format(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), context);
  }
};
