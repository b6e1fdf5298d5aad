#pragma once

#include <exception>
#include <utility>

#include "foundation/fundamentals/optional.h"
#include "foundation/logging/log.h"

namespace lum::fundamentals {

// Builds a T from the arguments; any failure is logged as a warning and gives an empty Optional.
template <typename T, typename... Args>
Optional<T> tryConstruct(Args&&... args) noexcept {
  try {
    return Optional<T>(T(std::forward<Args>(args)...));
  } catch (const std::exception& error) {
    service_library::logWarning("Failed to construct requested object. {}", error.what());
  } catch (...) {
    service_library::logWarning(
        "Failed to construct requested object. An unknown error prevented construction.");
  }
  return {};
}

}  // namespace lum::fundamentals
