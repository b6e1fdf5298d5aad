#pragma once

namespace lum::sql_fundamentals {

// The named log channel of the database locks, written only when it is configured.
inline constexpr const char* kDatabaseChannel = "Database";

}  // namespace lum::sql_fundamentals
