#include "prelauncher/crash/internal/problem_report_sender_setup.h"

#include <QString>
#include <string>

#include "foundation/environment/service_hosts.h"
#include "foundation/file_system/path_queries.h"
#include "http/certificates/certificates.h"
#include "prelauncher/launch/launcher_environment.h"
#include "prelauncher/launch/user_agent.h"
#include "telemetry/problem_reports/problem_report_sender.h"

namespace lum::environment {

namespace {

constexpr const char* kApplicationType = "ZODazodezar";
constexpr const char* kApplicationName = "RADeveveveroru";

// Loads the CA certificates before the post that asks for its base URL. A file that is there but does not
// load (empty, or not certificates) fails the post, which then sends nothing and logs why: the report
// never goes out trusting the system's authorities instead of the launcher's.
void loadCertificatesIfPresent(const fundamentals::Optional<file_system::Path>& certificates) {
  if (!certificates.hasValue() || !file_system::exists(certificates.value().string())) return;
  http::loadCertificatesOnce(certificates.value().string());
}

}  // namespace

void initialiseProblemReportSender(const bool& enabled,
                                   const fundamentals::Optional<file_system::Path>& certificates) {
  const std::string& updateChannel = LauncherEnvironment::instance().environmentName();
  problem_reports::ProblemReportSender::initialise(
      enabled,
      [certificates] {
        loadCertificatesIfPresent(certificates);
        return QString::fromStdString(globalServiceHosts().getMetricsHost(true));
      },
      updateChannel, kApplicationType);
  const std::shared_ptr<problem_reports::ProblemReportSender> sender = problem_reports::currentSender();
  sender->registerValueProvider(
      "User-Agent", [] { return fundamentals::Optional<std::string>(makeUserAgent(kApplicationName)); });
}

}  // namespace lum::environment
