#include "foundation/strings/iso_time.h"

#include <QDateTime>

namespace lum::fundamentals {

std::string currentTimeIso() {
  return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
}

}  // namespace lum::fundamentals
