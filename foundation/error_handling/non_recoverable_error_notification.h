#pragma once

#include <string>

#include "foundation/error_handling/traced_error.h"

namespace lum::error_handling {

// A failure after which the program cannot go on with its work (for example CA certificates that cannot be
// set up).
class NonRecoverableErrorNotification : public TracedError {
 public:
  explicit NonRecoverableErrorNotification(std::string message);
};

}  // namespace lum::error_handling
