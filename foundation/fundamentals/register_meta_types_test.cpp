/*
 * Checks that the names given to Qt lead to the right type ids and that values pass through a
 * QVariant unchanged. Both tests call registerMetaTypes() themselves, so either can run alone and
 * in any order.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QMetaObject>
#include <QMetaType>
#include <QVariant>

#include "foundation/fundamentals/register_meta_types.h"

namespace lum::fundamentals {
namespace {

TEST(RegisterMetaTypesTest, EveryNameResolvesToItsType) {
  registerMetaTypes();
  struct Case {
    const char* name;
    int type;
  };
  // Built before the table, which keeps only a raw pointer into this array.
  const QByteArray mapName = QMetaObject::normalizedType(" ::QMap< ::QString, ::QString>");
  // The ids come from the C++ types, independently of the name lookup they are compared with. For
  // "std::uint32_t" that is Qt's built-in UInt.
  const Case cases[] = {
      {"Poco::JSON::Object", qMetaTypeId<Poco::JSON::Object>()},
      {"std::string", qMetaTypeId<std::string>()},
      {"std::map<std::string,std::string>", qMetaTypeId<StringMap>()},
      {"lum::fundamentals::Optional< ::QString>", qMetaTypeId<Optional<QString>>()},
      {"fundamentals::Optional< ::QString>", qMetaTypeId<Optional<QString>>()},
      {mapName.constData(), qMetaTypeId<QMap<QString, QString>>()},
      {"lum::fundamentals::ReturnCode", qMetaTypeId<ReturnCode>()},
      {"fundamentals::ReturnCode", qMetaTypeId<ReturnCode>()},
      {"lum::fundamentals::chrono_algorithms::EpochTimePoint",
       qMetaTypeId<chrono_algorithms::EpochTimePoint>()},
      {"fundamentals::chrono_algorithms::EpochTimePoint", qMetaTypeId<chrono_algorithms::EpochTimePoint>()},
      {"chrono_algorithms::EpochTimePoint", qMetaTypeId<chrono_algorithms::EpochTimePoint>()},
      {"std::uint32_t", QMetaType::UInt},
      {"lum::fundamentals::SupportedPlatform", qMetaTypeId<SupportedPlatform>()},
      {"fundamentals::SupportedPlatform", qMetaTypeId<SupportedPlatform>()},
  };
  // An unknown name gives id 0, which matches none of the rows, so a forgotten registration fails
  // here with its name printed.
  for (const Case& c : cases) EXPECT_EQ(QMetaType::type(c.name), c.type) << c.name;
  // Registering twice only repeats the names.
  EXPECT_NO_THROW(registerMetaTypes());
  EXPECT_EQ(QMetaType::type("fundamentals::SupportedPlatform"), qMetaTypeId<SupportedPlatform>());
}

TEST(RegisterMetaTypesTest, ValuesSurviveAQVariant) {
  registerMetaTypes();
  // A platform made by the meta-type system, as a queued signal does, holds the default name.
  QVariant made(QMetaType::type("fundamentals::SupportedPlatform"), nullptr);
  // The null pointer passed above means there is nothing to copy, so Qt default-constructs the
  // platform.
  EXPECT_EQ(made.value<SupportedPlatform>().value(), "unknown");

  const Optional<QString> text(QString("x"));
  const QVariant held = QVariant::fromValue(text);
  // Optional's equality compares presence first and the texts only when both sides hold one.
  EXPECT_EQ(held.value<Optional<QString>>(), text);
  EXPECT_FALSE(QVariant::fromValue(Optional<QString>()).value<Optional<QString>>().hasValue());
}

}  // namespace
}  // namespace lum::fundamentals
