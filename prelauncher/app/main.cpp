#include <optional>

#include "foundation/logging/log.h"
#include "foundation/strings/surrogate_escape_codec.h"
#include "prelauncher/app/application.h"
#include "prelauncher/app/program_logging.h"
#include "prelauncher/app/program_meta_types.h"
#include "prelauncher/crash/crash_handling_installation.h"
#include "prelauncher/crash/emergency_game_launch.h"
#include "prelauncher/crash/error_code_formatter.h"
#include "telemetry/problem_reports/problem_report_sender.h"

int main(int argc, char** argv) {
  using namespace lum;

  // Before any thread and any look at the program's folder: the folder and the arguments keep their bytes.
  fundamentals::installSurrogateEscapeLocaleCodec();
  prelauncher::registerProgramMetaTypes();

  crash_handling::CrashHandler& crashHandler = crash_handling::CrashHandler::instance();
  const crash_handling::CrashHandlingInstallation crashHandling =
      crash_handling::installCrashHandling(crashHandler, crash_handling::emergencyLaunchGame(argc, argv));

  prelauncher::startProgramLogging();
  if (crashHandling.signalError) {
    service_library::logWarning("Failure installing crash handler, {}.", crashHandling.signalError);
  } else {
    service_library::logDebug("Successfully installed crash handler.");
  }

  std::optional<prelauncher::Application> application;
  application.emplace(argc, argv);
  const int result = application->run();
  crash_handling::uninstallCrashHandling(crashHandler, crashHandling);
  // A sender made by a crash report goes before the application and the process's own shutdown.
  problem_reports::shutdownSender();
  application.reset();
  return result;
}
