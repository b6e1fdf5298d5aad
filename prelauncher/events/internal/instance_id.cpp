#include "prelauncher/events/internal/instance_id.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMetaType>
#include <QUuid>
#include <QVariant>

#include "foundation/logging/log.h"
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

// An identifier that is empty or no UUID would be sent as it is by every later run; it counts as missing.
bool isUsableId(const QVariant& value) {
  return !value.isNull() && value.userType() == QMetaType::QString && isUuidText(value.toString());
}

QString storedOrNewId(QSettings& settings) {
  const QVariant value = settings.value(launcher_interface::instanceIdKey, QVariant());
  if (isUsableId(value)) return value.toString();
  const QString made = fundamentals::createUuidString();
  settings.setValue(launcher_interface::instanceIdKey, made);
  return made;
}

}  // namespace

QString instanceIdLockFile(const QString& settingsFile) { return settingsFile + ".instanceId.lock"; }

QString getInstanceId(QSettings& settings, std::chrono::milliseconds lockWait) {
  const QString file = settings.fileName();
  QDir().mkpath(QFileInfo(file).absolutePath());
  const QString lockFile = instanceIdLockFile(file);
  QLockFile lock(lockFile);
  if (!lock.tryLock(static_cast<int>(lockWait.count()))) {
    service_library::logWarning("Could not lock '{}'; the instance identifier is made without it.",
                                lockFile.toStdString());
    return storedOrNewId(settings);
  }
  // What another run stored meanwhile; a fresh identifier goes to the file before the lock does.
  settings.sync();
  const QString id = storedOrNewId(settings);
  settings.sync();
  if (settings.status() != QSettings::NoError) {
    service_library::logWarning("Could not store the instance identifier in '{}'.", file.toStdString());
  }
  return id;
}

}  // namespace lum::prelauncher
