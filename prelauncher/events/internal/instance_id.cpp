#include "prelauncher/events/internal/instance_id.h"

#include <QMetaType>
#include <QVariant>

#include "foundation/strings/uuid.h"
#include "prelauncher/launch/launcher_program_interface.h"

namespace lum::prelauncher {

QString getInstanceId(QSettings& settings) {
  QVariant value = settings.value(launcher_interface::instanceIdKey, QVariant());
  if (value.isNull() || value.userType() != QMetaType::QString) {
    value = fundamentals::createUuidString();
    settings.setValue(launcher_interface::instanceIdKey, value);
  }
  return value.toString();
}

}  // namespace lum::prelauncher
