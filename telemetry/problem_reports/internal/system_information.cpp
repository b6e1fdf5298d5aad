#include "telemetry/problem_reports/internal/system_information.h"

#include <Poco/Environment.h>
#include <Poco/Exception.h>

#include "foundation/logging/log.h"
#include "foundation/logging/log_message.h"

namespace lum::problem_reports {

namespace {

bool isProduction() {
  environment::ensureEnvironmentType();
  return environment::environmentType() == environment::EnvironmentType::production;
}

// The machine facts a report carries outside production, read with POCO.
fundamentals::Optional<std::string> readOutsideProduction(const std::function<std::string()>& read,
                                                          const char* failure) {
  if (isProduction()) return {};
  return internals::readOrWarn(read, failure);
}

}  // namespace

std::string readOsBuildVersion() {
  return internals::readOrWarn([] { return Poco::Environment::osVersion(); },
                               "Determining the OS version build failed.")
      .valueOr(std::string());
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

fundamentals::Optional<std::string> readOrWarn(const std::function<std::string()>& read, const char* failure) {
  try {
    return read();
  } catch (const Poco::Exception& error) {
    service_library::logWarning("{}{}", failure, service_library::formatExceptionSuffix(error));
    return {};
  }
}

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
