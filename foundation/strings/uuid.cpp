#include "foundation/strings/uuid.h"

#include <QUuid>

namespace lum::fundamentals {

QString createUuidString() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace lum::fundamentals
