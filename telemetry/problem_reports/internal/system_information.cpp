#include "telemetry/problem_reports/internal/system_information.h"

#include <Poco/Environment.h>
#include <Poco/Exception.h>

#include "foundation/logging/log.h"

namespace lum::problem_reports {

namespace {

bool isProduction() {
  environment::ensureEnvironmentType();
  return environment::environmentType() == environment::EnvironmentType::production;
}

// The machine facts a report carries outside production, read with POCO.
template <typename Reader>
fundamentals::Optional<std::string> readOutsideProduction(Reader read, const char* failure) {
  if (isProduction()) return {};
  try {
    return read();
  } catch (const Poco::Exception& error) {
    service_library::logWarning("{} {}", failure, error.displayText());
    return {};
  }
}

}  // namespace

std::string readOsBuildVersion() {
  try {
    return Poco::Environment::osVersion();
  } catch (const Poco::Exception& error) {
    service_library::logWarning("Determining the OS version build failed. {}", error.displayText());
    return {};
  }
}

fundamentals::Optional<std::string> readHostname() {
  return readOutsideProduction([] { return Poco::Environment::nodeName(); }, "Determining the hostname failed.");
}

fundamentals::Optional<std::string> readEthernetAddress() {
  return readOutsideProduction([] { return Poco::Environment::nodeId(); }, "Determining the IP address failed.");
}

std::string environmentName() {
  environment::ensureEnvironmentType();
  return internals::environmentName(environment::environmentType());
}

namespace internals {

std::string environmentName(environment::EnvironmentType type) {
  switch (type) {
    case environment::EnvironmentType::test:
      return "test";
    case environment::EnvironmentType::development:
      return "dev";
    case environment::EnvironmentType::preproduction:
      return "preprod";
    case environment::EnvironmentType::production:
      return "prod";
  }
  service_library::logError("Unknown environment type '{}'.", static_cast<std::int32_t>(type));
  return "unknown";
}

}  // namespace internals

}  // namespace lum::problem_reports
