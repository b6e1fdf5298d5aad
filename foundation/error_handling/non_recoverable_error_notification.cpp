/*
 * Gives such failures a type of their own, with all behaviour left to TracedError.
 */
#include "foundation/error_handling/non_recoverable_error_notification.h"

#include <utility>

namespace lum::error_handling {

NonRecoverableErrorNotification::NonRecoverableErrorNotification(std::string message)
    : TracedError(std::move(message)) {}

}  // namespace lum::error_handling
