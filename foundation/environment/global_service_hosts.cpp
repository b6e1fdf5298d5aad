#include "foundation/environment/service_hosts.h"

namespace lum::environment {

const ServiceHosts& globalServiceHosts() {
  static const ServiceHosts hosts(
      MetricsHosts{LUM_METRICS_HOST_PRODUCTION, LUM_METRICS_HOST_PREPRODUCTION, LUM_METRICS_HOST_STAGING});
  return hosts;
}

}  // namespace lum::environment
