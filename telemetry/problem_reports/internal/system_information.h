#pragma once

#include <functional>
#include <string>

#include "foundation/environment/environment_type.h"
#include "foundation/fundamentals/optional.h"

namespace lum::problem_reports {

// The operating system's version text; empty (with a warning) when it cannot be determined.
std::string readOsBuildVersion();

// The machine's name, never in production; nothing (with a warning) when it cannot be determined.
fundamentals::Optional<std::string> readHostname();

// An Ethernet adapter's hardware address as six colon-separated hexadecimal pairs, never in production;
// nothing (with a warning) when it cannot be determined.
fundamentals::Optional<std::string> readEthernetAddress();

// "test", "dev", "preprod" or "prod" for the process's environment type; "unknown", after an error log,
// for any other value.
std::string environmentName();

namespace internals {

// What `read` returns; a Poco::Exception is logged as the warning `failure` followed by the exception
// (the logging front-end's exception suffix) and gives nothing.
fundamentals::Optional<std::string> readOrWarn(const std::function<std::string()>& read, const char* failure);

std::string environmentName(environment::EnvironmentType type);

}  // namespace internals

}  // namespace lum::problem_reports
