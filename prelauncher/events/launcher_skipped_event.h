#pragma once

#include <QString>

#include "foundation/environment/lum_identifiers.h"

namespace lum::prelauncher {

// Reports to the metrics collector that the user skipped the launcher for the game: builds the HTTP client
// and the metrics manager for this one event, trusting only the launcher's CA certificates, waits at most
// 15 seconds for the outcome and tears both down. The session identifier is the event's visit. Never
// throws: every failure is logged, and the caller's outcome does not depend on it.
void sendLauncherSkippedEvent(const environment::LumGameId& gameId,
                              const QString& sessionIdentifier) noexcept;

}  // namespace lum::prelauncher
