#pragma once

#include <mutex>
#include <string>

namespace lum::sql_fundamentals::internals {

// The process-wide store write mutex of a database URI: every session on one file shares it, so writers
// of that file within the process take turns. Created on first request and kept until process exit.
std::mutex& storeWriteMutex(const std::string& uri);

}  // namespace lum::sql_fundamentals::internals
