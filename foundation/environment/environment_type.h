#pragma once

#include <cstdint>
#include <string>

#include "foundation/formatting/enum_formatter.h"
#include "foundation/fundamentals/optional.h"

namespace lum::environment {

// The store's environment the client works against. It has no names: "{}" and "{:r}" print its number,
// and "{:n}" and "{:f}" are rejected.
enum class EnvironmentType : std::int32_t {
  test = 0,
  development = 1,
  preproduction = 2,
  production = 3,
};

// Reads "environmentType" of environment.json on the first call that completes; later calls do nothing.
void ensureEnvironmentType();

// The process-wide type: production until ensureEnvironmentType has read another one.
EnvironmentType environmentType();

namespace internals {

// The type that the file at `path` names; `current` when the path is unknown (empty), there is no file,
// or it names none (each fault logged).
EnvironmentType loadEnvironmentType(const fundamentals::Optional<std::string>& path, EnvironmentType current);

}  // namespace internals

}  // namespace lum::environment

template <>
struct fmt::formatter<lum::environment::EnvironmentType>
    : lum::fundamentals::EnumFormatter<lum::environment::EnvironmentType> {};
