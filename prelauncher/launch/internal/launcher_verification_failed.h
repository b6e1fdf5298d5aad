#pragma once

#include <string>

#include "foundation/error_handling/traced_error.h"

namespace lum::prelauncher_application {

// A launcher command (verification, data migration) did not start, crashed or reported an error.
class LauncherVerificationFailed : public error_handling::TracedError {
 public:
  explicit LauncherVerificationFailed(std::string message);
  LauncherVerificationFailed(const LauncherVerificationFailed& other);
};

}  // namespace lum::prelauncher_application
