#pragma once

#include <QSettings>
#include <QString>

#include <chrono>

namespace lum::prelauncher {

// How long a run waits for another run that is making the identifier at the same time.
inline constexpr std::chrono::milliseconds kInstanceIdLockWait{5000};

// The launcher installation's persistent identifier, "instanceId" of launcher.ini. When the key is missing
// or holds something other than a UUID's text (empty, or no UUID), a fresh braceless UUID is made and
// stored in `settings`, so that later runs, and the launcher, share it; an existing UUID is used as it is.
// Runs that start together agree on one: under a lock file beside launcher.ini the file is read again,
// and a fresh identifier is written to it at once. When the lock cannot be had within `lockWait`, the
// identifier is read and made without it, and written when `settings` goes.
QString getInstanceId(QSettings& settings, std::chrono::milliseconds lockWait = kInstanceIdLockWait);

// The lock file taken while the identifier is made. Not QSettings's own "<file>.lock": sync() takes that
// itself, and would wait for ever on a lock its caller holds.
QString instanceIdLockFile(const QString& settingsFile);

}  // namespace lum::prelauncher
