#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>

#include <Poco/JSON/Object.h>

#include <initializer_list>
#include <map>
#include <string>

#include "foundation/fundamentals/epoch_time_point.h"
#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/return_code.h"
#include "foundation/fundamentals/supported_platform.h"

namespace lum::fundamentals {

// Named, because Q_DECLARE_METATYPE cannot take a type whose name holds a comma.
using StringMap = std::map<std::string, std::string>;

// Registers the foundation's value types with Qt under the names queued signals and QVariants use.
// Called once by main before anything else runs; calling it again only repeats the names.
void registerMetaTypes();

// Registers T under `name` and each of `aliases`; an alias of a registered type only adds the name.
template <typename T>
void registerMetaType(const char* name, std::initializer_list<const char*> aliases = {}) {
  const int id = qRegisterMetaType<T>(name);
  for (const char* alias : aliases) QMetaType::registerTypedef(alias, id);
}

}  // namespace lum::fundamentals

Q_DECLARE_METATYPE(Poco::JSON::Object)
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(lum::fundamentals::StringMap)
Q_DECLARE_METATYPE(lum::fundamentals::Optional<QString>)
Q_DECLARE_METATYPE(lum::fundamentals::ReturnCode)
Q_DECLARE_METATYPE(lum::fundamentals::chrono_algorithms::EpochTimePoint)
Q_DECLARE_METATYPE(lum::fundamentals::SupportedPlatform)
