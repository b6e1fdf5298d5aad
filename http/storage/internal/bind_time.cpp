#include "http/storage/internal/bind_time.h"

#include <Poco/Data/Binding.h>
#include <Poco/Types.h>

namespace lum::sql_fundamentals {

Poco::Data::AbstractBinding::Ptr bindTime(std::chrono::system_clock::time_point time,
                                          const std::string& name) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch());
  return Poco::Data::Keywords::bind(static_cast<Poco::Int64>(seconds.count()), name);
}

}  // namespace lum::sql_fundamentals
