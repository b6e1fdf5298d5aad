/*
 * Gives abort reasons their text and implements the part of AbortSignal that locks: the reason is
 * written and read under one mutex.
 */
#include "foundation/fundamentals/abort_signal.h"

#include "foundation/formatting/enum_conversion_error.h"

namespace lum::fundamentals {

std::string_view toString(AbortReason reason) {
  switch (reason) {
    case AbortReason::None:
      return "None";
    case AbortReason::ClientShutdown:
      return "ClientShutdown";
    case AbortReason::UserRequestedSuspend:
      return "UserRequestedSuspend";
    case AbortReason::UserRequestedDelete:
      return "UserRequestedDelete";
    case AbortReason::AuthLost:
      return "AuthLost";
    case AbortReason::ProductUninstalled:
      return "ProductUninstalled";
  }
  // Reached only by a value without a case, such as a cast 6.
  throwUnrecognisedEnumConversion("AbortReason", static_cast<std::int64_t>(reason));
}

void AbortSignal::abort(AbortReason reason) {
  std::lock_guard lock(mutex_);
  reason_ = reason;
  // Still under the lock, so a worker that sees the flag and calls reason() waits until this call
  // is done.
  aborted_.exchange(true, std::memory_order_acq_rel);
}

AbortReason AbortSignal::reason() const {
  std::lock_guard lock(mutex_);
  return reason_;
}

}  // namespace lum::fundamentals
