#pragma once

#include <cstddef>

#include "foundation/file_system/path.h"

namespace lum::service_library::internals {

// Deletes the archives of the log file beyond the newest `count`, as POCO's purge by count does, but
// listing the folder once and taking each archive's time once, where POCO's own purge takes every
// archive's time again for each one it deletes. Archives are what POCO takes for them: the files whose
// name is the log file's name, a dot and anything. The oldest go first; of archives with the same time,
// the higher number (archived earlier) goes first. Never throws: what cannot be listed, timed or deleted
// is left as it is.
void purgeArchivesBeyond(const file_system::Path& logFilePath, std::size_t count) noexcept;

}  // namespace lum::service_library::internals
