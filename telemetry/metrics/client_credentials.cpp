#include "telemetry/metrics/client_credentials.h"

namespace lum::metrics {

std::string_view configuredClientId() { return LUM_CLIENT_ID; }

std::string_view configuredClientSecret() { return LUM_CLIENT_SECRET; }

}  // namespace lum::metrics
