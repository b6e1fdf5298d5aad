#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "foundation/formatting/enum_formatter.h"

namespace lum::fundamentals {

enum class AbortReason : std::int32_t {
  None = 0,
  ClientShutdown = 1,
  UserRequestedSuspend = 2,
  UserRequestedDelete = 3,
  AuthLost = 4,
  ProductUninstalled = 5,
};

// Throws std::logic_error for a value outside the enumeration.
std::string_view toString(AbortReason reason);

// A request to stop, shared by reference between the code that decides and the code that works.
// Workers poll isAborted() without locking; the reason is stored before the flag is raised, so whoever
// sees the flag also sees the reason.
class AbortSignal {
 public:
  AbortSignal() = default;
  AbortSignal(const AbortSignal&) = delete;
  AbortSignal& operator=(const AbortSignal&) = delete;

  // Setting it again overwrites the reason.
  void abort(AbortReason reason);
  bool isAborted() const noexcept { return aborted_.load(std::memory_order_acquire); }
  AbortReason reason() const;

 private:
  mutable std::mutex mutex_;
  std::atomic<bool> aborted_{false};
  AbortReason reason_ = AbortReason::None;
};

}  // namespace lum::fundamentals

template <>
struct fmt::formatter<lum::fundamentals::AbortReason>
    : lum::fundamentals::EnumFormatter<lum::fundamentals::AbortReason> {};
