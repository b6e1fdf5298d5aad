#pragma once

#include <string>
#include <string_view>

#include "foundation/platform/operating_system.h"

namespace lum::environment {

// "ZODazodezar/<own version> (<application>) (<system> <bitness>-bit)", with the operating system
// and its bitness detected afresh on every call.
std::string makeUserAgent(std::string_view applicationName);

namespace internals {

std::string makeUserAgent(std::string_view applicationName, fundamentals::OperatingSystem system,
                          fundamentals::OsBitness bitness);

}  // namespace internals

}  // namespace lum::environment
