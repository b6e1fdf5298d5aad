#include "prelauncher/launch/user_agent.h"

#include <fmt/format.h>

#include "foundation/fundamentals/version.h"

namespace lum::environment {

std::string makeUserAgent(std::string_view applicationName) {
  return internals::makeUserAgent(applicationName, fundamentals::detectOperatingSystem(),
                                  fundamentals::detectOsBitness());
}

namespace internals {

std::string makeUserAgent(std::string_view applicationName, fundamentals::OperatingSystem system,
                          fundamentals::OsBitness bitness) {
  return fmt::format("ZODazodezar/{version} ({app}) ({os:n} {bit:n}-bit)",
                     fmt::arg("version", fundamentals::ownVersion), fmt::arg("app", applicationName),
                     fmt::arg("os", system), fmt::arg("bit", bitness));
}

}  // namespace internals

}  // namespace lum::environment
