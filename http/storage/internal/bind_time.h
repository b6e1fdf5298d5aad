#pragma once

#include <Poco/Data/AbstractBinding.h>

#include <chrono>
#include <string>

namespace lum::sql_fundamentals {

// Binds `time` as whole seconds since 1970 (truncated), a signed 64-bit integer, under `name`.
Poco::Data::AbstractBinding::Ptr bindTime(std::chrono::system_clock::time_point time,
                                          const std::string& name);

}  // namespace lum::sql_fundamentals
