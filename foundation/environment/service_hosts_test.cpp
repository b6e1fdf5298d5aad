/*
 * Checks the mapping from environment type to host through the static getHost, so neither the
 * process's own type nor the build's hosts matter.
 */
#include "foundation/environment/service_hosts.h"

#include <gtest/gtest.h>

namespace lum::environment {
namespace {

TEST(ServiceHostsTest, EachEnvironmentTypeGetsItsCollectorHost) {
  // Hosts with and without a port show that the text is passed on unchanged.
  const MetricsHosts hosts{"prod.collector:443", "preprod.collector", "127.0.0.1:8443"};
  struct Case {
    EnvironmentType type;
    const char* host;
  };
  const Case cases[] = {{EnvironmentType::production, "prod.collector:443"},
                        {EnvironmentType::preproduction, "preprod.collector"},
                        {EnvironmentType::test, "127.0.0.1:8443"},
                        {EnvironmentType::development, "127.0.0.1:8443"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ServiceHosts::getHost(hosts, c.type, false), c.host);
    EXPECT_EQ(ServiceHosts::getHost(hosts, c.type, true), std::string("https://") + c.host);
  }
}

TEST(ServiceHostsTest, AnUnconfiguredHostStaysEmpty) {
  EXPECT_EQ(ServiceHosts::getHost(MetricsHosts{}, EnvironmentType::production, false), "");
  EXPECT_EQ(ServiceHosts::getHost(MetricsHosts{}, EnvironmentType::production, true), "https://");
}

}  // namespace
}  // namespace lum::environment
