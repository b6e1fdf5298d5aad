#include "prelauncher/command_line/command_line_option.h"

namespace lum::prelauncher {

// Plain concatenation: percent markers inside the name or the value are never substituted.
QString makeCommandLineOption(const QString& name, const QString& value) {
  return QStringLiteral("--") + name + QLatin1Char('=') + value;
}

}  // namespace lum::prelauncher
