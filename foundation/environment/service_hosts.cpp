#include "foundation/environment/service_hosts.h"

#include <utility>

namespace lum::environment {

ServiceHosts::ServiceHosts(MetricsHosts metrics) : metrics_(std::move(metrics)) {}

std::string ServiceHosts::getMetricsHost(bool withScheme) const {
  // Has to precede environmentType(), which otherwise reports production whatever the file says.
  ensureEnvironmentType();
  return getHost(metrics_, environmentType(), withScheme);
}

std::string ServiceHosts::getHost(const MetricsHosts& hosts, EnvironmentType type, bool withScheme) {
  // The explicit reference return type avoids copying the chosen host. A value outside the
  // enumeration also ends at staging.
  const std::string& host = [&]() -> const std::string& {
    switch (type) {
      case EnvironmentType::production:
        return hosts.production;
      case EnvironmentType::preproduction:
        return hosts.preproduction;
      case EnvironmentType::test:
      case EnvironmentType::development:
        break;
    }
    return hosts.staging;
  }();
  return withScheme ? "https://" + host : host;
}

}  // namespace lum::environment
