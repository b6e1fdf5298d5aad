#include "http/clients/header_value_registry.h"

#include <mutex>
#include <utility>

namespace lum::http {
namespace {

struct InstalledLookup {
  std::mutex mutex;
  HeaderValueRegistryLookup lookup;
};

InstalledLookup& installedLookup() {
  static InstalledLookup installed;
  return installed;
}

}  // namespace

void setHeaderValueRegistryLookup(HeaderValueRegistryLookup lookup) {
  InstalledLookup& installed = installedLookup();
  std::lock_guard guard(installed.mutex);
  installed.lookup = std::move(lookup);
}

std::shared_ptr<HeaderValueRegistry> currentHeaderValueRegistry() {
  HeaderValueRegistryLookup lookup;
  {
    InstalledLookup& installed = installedLookup();
    std::lock_guard guard(installed.mutex);
    lookup = installed.lookup;
  }
  return lookup ? lookup() : nullptr;
}

}  // namespace lum::http
