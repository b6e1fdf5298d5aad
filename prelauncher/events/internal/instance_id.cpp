#include "prelauncher/events/internal/instance_id.h"

#include <QMetaType>
#include <QUuid>
#include <QVariant>

#include "foundation/strings/uuid.h"
#include "prelauncher/launch/launcher_program_interface.h"

namespace lum::prelauncher {

namespace {

// A UUID's text, with or without braces, in either case; nothing before or after it, and not the nil one.
bool isUuidText(const QString& text) {
  const QUuid uuid = QUuid::fromString(text);
  if (uuid.isNull()) return false;
  return text.compare(uuid.toString(QUuid::WithoutBraces), Qt::CaseInsensitive) == 0 ||
         text.compare(uuid.toString(QUuid::WithBraces), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString getInstanceId(QSettings& settings) {
  QVariant value = settings.value(launcher_interface::instanceIdKey, QVariant());
  // An identifier that is empty or no UUID would be sent as it is by every later run; it is replaced as
  // if it were missing.
  if (value.isNull() || value.userType() != QMetaType::QString || !isUuidText(value.toString())) {
    value = fundamentals::createUuidString();
    settings.setValue(launcher_interface::instanceIdKey, value);
  }
  return value.toString();
}

}  // namespace lum::prelauncher
