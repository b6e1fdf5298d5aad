#pragma once

#include <QSettings>
#include <QString>

namespace lum::prelauncher {

// The launcher installation's persistent identifier, "instanceId" of launcher.ini. When the key is missing
// or holds something other than a UUID's text (empty, or no UUID), a fresh braceless UUID is made and
// stored in `settings`, so that later runs, and the launcher, share it; an existing UUID is used as it is.
QString getInstanceId(QSettings& settings);

}  // namespace lum::prelauncher
