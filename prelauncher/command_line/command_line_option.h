#pragma once

#include <QString>

namespace lum::prelauncher {

// "--" + name + "=" + value, as the launcher and the installers expect their options.
QString makeCommandLineOption(const QString& name, const QString& value);

}  // namespace lum::prelauncher
