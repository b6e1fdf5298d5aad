#pragma once

#include <string>
#include <vector>

#include "foundation/fundamentals/optional.h"

namespace lum::single_instance {

// How a running instance of another program can be recognised: by a mutex it holds, by its lock
// file (named after its executable, with an optional suffix), or by further mutexes.
struct InstanceInformation {
  // Throws SingleInstanceError unless a mutex name, a file name or an additional mutex is given
  // (a suffix alone names nothing).
  InstanceInformation(fundamentals::Optional<std::string> mutexName,
                      fundamentals::Optional<std::string> filename,
                      fundamentals::Optional<std::string> suffix, std::vector<std::string> additionalMutexes);

  fundamentals::Optional<std::string> mutexName;
  fundamentals::Optional<std::string> filename;
  fundamentals::Optional<std::string> suffix;
  std::vector<std::string> additionalMutexes;
};

}  // namespace lum::single_instance
