#include <cerrno>

#include "http/transport/internal/utc_time.h"

namespace lum::http::internals {

int toUtcTime(const std::time_t& time, std::tm& result) {
  errno = 0;
  if (::gmtime_r(&time, &result) != nullptr) return 0;
  // gmtime_r reports only through errno; keep a failure a failure even if it left errno unset.
  return errno != 0 ? errno : EOVERFLOW;
}

}  // namespace lum::http::internals
