#pragma once

#include <string>

#include "foundation/environment/environment_type.h"

namespace lum::environment {

// The metrics collector's host ("host" or "host:port") for each deployment.
struct MetricsHosts {
  std::string production;
  std::string preproduction;
  std::string staging;
};

// Which host serves the current environment. The hosts are fixed when the registry is made, so lookups
// need no lock.
class ServiceHosts {
 public:
  explicit ServiceHosts(MetricsHosts metrics);

  // The collector's host for the process's environment type, prefixed "https://" when `withScheme` is set.
  std::string getMetricsHost(bool withScheme) const;

  // Test and development share the staging host.
  static std::string getHost(const MetricsHosts& hosts, EnvironmentType type, bool withScheme);

 private:
  MetricsHosts metrics_;
};

// The registry with the program's hosts; made on first use. Defined by the service-hosts library its
// executable links: the build's configured hosts, or a test's.
const ServiceHosts& globalServiceHosts();

}  // namespace lum::environment
