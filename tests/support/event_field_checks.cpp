/*
 * Both checks parse the text with Qt, format the result again and compare it with the input, so a
 * variant that Qt merely tolerates when reading is still refused.
 */
#include "tests/support/event_field_checks.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace lum::testing {

bool isUtcToTheSecond(const std::string& text) {
  const QDateTime time = QDateTime::fromString(QString::fromStdString(text), Qt::ISODate);
  // "21:08:18.123Z" parses, but is written back without ".123" and so differs.
  return time.isValid() && time.timeSpec() == Qt::UTC && time.toString(Qt::ISODate).toStdString() == text;
}

bool isFreshUuid(const std::string& text) {
  const QUuid uuid = QUuid::fromString(QString::fromStdString(text));
  return uuid.version() == QUuid::Random && uuid.toString(QUuid::WithoutBraces).toStdString() == text;
}

}  // namespace lum::testing
