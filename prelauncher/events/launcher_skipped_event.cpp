#include "prelauncher/events/launcher_skipped_event.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <chrono>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/file_system/path.h"
#include "foundation/fundamentals/optional.h"
#include "foundation/fundamentals/pause_signal.h"
#include "foundation/fundamentals/simple_clock.h"
#include "foundation/fundamentals/wait_until.h"
#include "foundation/logging/log.h"
#include "http/certificates/certificates.h"
#include "http/clients/http_client_manager.h"
#include "http/values/authentication_tokens.h"
#include "http/values/bytes_per_second.h"
#include "prelauncher/events/internal/instance_id.h"
#include "prelauncher/launch/launcher_folders.h"
#include "prelauncher/launch/launcher_program_interface.h"
#include "prelauncher/launch/user_agent.h"
#include "telemetry/metrics/client_credentials.h"
#include "telemetry/metrics/metrics_manager.h"

namespace lum::prelauncher {
namespace {

// The whole road of the event may take this long; the game has already started by then.
constexpr std::chrono::seconds kEventWait{15};
constexpr std::chrono::milliseconds kEventPoll{100};

// The event asks for no authorisation, so the client never needs tokens: it is told there are none.
http::AuthenticationTokens noTokens(http::RequestSender&, const std::string&, const std::string_view&,
                                    const std::string_view&, const fundamentals::Optional<std::string>&) {
  return {};
}

QString launcherIniPath() {
  return QDir::cleanPath(environment::launcherConfigDirectory() + QDir::separator() +
                         launcher_interface::launcherIniFileName);
}

std::string launcherCertificatesPath() {
  return file_system::Path(environment::launcherInstallDirectory().toStdString() +
                           launcher_interface::certificatesFile)
      .string();
}

// Declared in the order of building, so that they go in reverse: the metrics manager (aborting what is
// still being sent), then the client (joining its threads), then the settings (writing a new identifier
// that could not be stored under its lock).
void sendAndWait(const environment::LumGameId& gameId, const QString& sessionIdentifier) {
  QSettings settings(launcherIniPath(), QSettings::IniFormat);
  settings.setIniCodec("UTF-8");
  // Without the launcher's own authorities nothing is sent: the system's are never trusted instead.
  http::loadCertificatesOnce(launcherCertificatesPath());

  std::string userAgent = environment::makeUserAgent(QCoreApplication::applicationName().toStdString());
  http::HttpClientManager client(metrics::configuredClientId(), metrics::configuredClientSecret(), 0,
                                 fundamentals::Optional<http::BytesPerSecond>(),
                                 fundamentals::globalPauseSignal(), 1, fundamentals::Optional<std::string>(),
                                 fundamentals::Optional<std::string>(std::move(userAgent)), noTokens);
  std::string visitId = sessionIdentifier.toStdString();
  std::string instanceId = getInstanceId(settings).toStdString();
  launcher_metrics::MetricsManager metrics(std::move(instanceId), client, std::move(visitId));

  metrics.onLauncherSkipped(gameId);
  scheduling::OperationExecutor& executor = metrics.executor();
  fundamentals::waitUntil(
      [&executor] {
        executor.processOperations();
        return executor.isIdle();
      },
      fundamentals::defaultSteadyClock, kEventPoll, kEventWait);
}

}  // namespace

void sendLauncherSkippedEvent(const environment::LumGameId& gameId,
                              const QString& sessionIdentifier) noexcept {
  try {
    sendAndWait(gameId, sessionIdentifier);
  } catch (const std::exception& error) {
    service_library::logWarning("Failed to send launcher skipped event: {}", error.what());
  } catch (...) {
    // Whatever it was, the pass goes on: the game is already running.
    service_library::logWarning("Failed to send launcher skipped event: {}",
                                "an exception of an unknown type");
  }
}

}  // namespace lum::prelauncher
