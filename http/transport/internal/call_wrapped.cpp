#include "http/transport/internal/call_wrapped.h"

#include <Poco/Exception.h>

#include <exception>

#include "foundation/logging/log.h"

namespace lum::fundamentals {

void callWrapped(std::string_view name, const std::function<void()>& call) noexcept {
  try {
    call();
  } catch (const Poco::Exception& exception) {
    service_library::logFatal("Error in wrapper '{}': {} ({}) Exception: {} ({}), code={}", name,
                              exception.message(), exception.what(), exception.name(), exception.message(),
                              exception.code());
  } catch (const std::exception& exception) {
    service_library::logFatal("Error in wrapper '{}': {}", name, exception.what());
  } catch (...) {
    service_library::logFatal("Unknown error thrown in wrapper '{}'!", name);
  }
}

}  // namespace lum::fundamentals
