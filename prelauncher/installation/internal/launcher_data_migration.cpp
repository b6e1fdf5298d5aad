#include "prelauncher/installation/internal/launcher_data_migration.h"

#include <fmt/format.h>

#include "foundation/logging/log.h"
#include "prelauncher/command_line/argument_list_text.h"
#include "prelauncher/command_line/command_line_option.h"
#include "prelauncher/launch/child_process.h"
#include "prelauncher/launch/launcher_command.h"

namespace lum::prelauncher_application {

void migrateLauncherData(const fundamentals::Version& previousVersion, const QString& folder,
                         const QString& executableName, const ChildProcessWaits& waits) {
  const ChildProcess process = makeChildProcess(file_system::Path(folder.toStdString()), executableName);
  process->setArguments({prelauncher::makeCommandLineOption(
      "launcher-migrate-data-from", QString::fromStdString(fmt::format("{:f}", previousVersion)))});
  service_library::logInformation("Starting ZODazodezar data migration. Program: '{}'. Arguments: {}.",
                                  process->program().toStdString(), argumentListForLog(process->arguments()));
  process->start(QIODevice::ReadWrite);
  waitForLauncherCommand(*process, waits);
}

}  // namespace lum::prelauncher_application
