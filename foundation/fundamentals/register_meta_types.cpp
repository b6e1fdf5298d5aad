/*
 * Gives the foundation's value types their Qt names, with shorter namespace spellings as aliases
 * that lead to the same type id.
 */
#include "foundation/fundamentals/register_meta_types.h"

#include <QByteArray>
#include <QMetaObject>

#include <cstdint>

namespace lum::fundamentals {

void registerMetaTypes() {
  registerMetaType<Poco::JSON::Object>("Poco::JSON::Object");
  registerMetaType<std::string>("std::string");
  registerMetaType<StringMap>("std::map<std::string,std::string>");
  registerMetaType<Optional<QString>>("lum::fundamentals::Optional< ::QString>",
                                      {"fundamentals::Optional< ::QString>"});
  // Qt is asked for its own normalized spelling instead of having it written out here. The array
  // is a named local so that constData() stays valid during the call.
  const QByteArray mapName = QMetaObject::normalizedType(" ::QMap< ::QString, ::QString>");
  registerMetaType<QMap<QString, QString>>(mapName.constData());
  registerMetaType<ReturnCode>("lum::fundamentals::ReturnCode", {"fundamentals::ReturnCode"});
  registerMetaType<chrono_algorithms::EpochTimePoint>(
      "lum::fundamentals::chrono_algorithms::EpochTimePoint",
      {"fundamentals::chrono_algorithms::EpochTimePoint", "chrono_algorithms::EpochTimePoint"});
  // This is unsigned int, a type Qt already knows, so only another name is added.
  QMetaType::registerTypedef("std::uint32_t", qMetaTypeId<std::uint32_t>());
  registerMetaType<SupportedPlatform>("lum::fundamentals::SupportedPlatform",
                                      {"fundamentals::SupportedPlatform"});
}

}  // namespace lum::fundamentals
