/*
 * Takes over the names by which a program can be recognised and refuses a set that would leave
 * nothing to look for.
 */
#include "foundation/single_instance/instance_information.h"

#include "foundation/single_instance/single_instance_error.h"

namespace lum::single_instance {

InstanceInformation::InstanceInformation(fundamentals::Optional<std::string> mutexName,
                                         fundamentals::Optional<std::string> filename,
                                         fundamentals::Optional<std::string> suffix,
                                         std::vector<std::string> additionalMutexes)
    : mutexName(std::move(mutexName)),
      filename(std::move(filename)),
      suffix(std::move(suffix)),
      additionalMutexes(std::move(additionalMutexes)) {
  // The parameters hide the members of the same name and have been moved from by now, so the check
  // must go through this->.
  if (!this->mutexName.hasValue() && !this->filename.hasValue() && this->additionalMutexes.empty()) {
    throw SingleInstanceError(
        "Instance information must specify at least one of: mutex name, filename, additional mutexes.");
  }
}

}  // namespace lum::single_instance
