#pragma once

#include <functional>
#include <memory>
#include <string>

#include "foundation/fundamentals/optional.h"

namespace lum::http {

// A header value asked for whenever another sender builds a request, or nothing to leave the header out.
using HeaderValueProvider = std::function<fundamentals::Optional<std::string>()>;

// Somewhere outside the HTTP client that adds header values to requests of its own: the problem-report
// sender, which sits above this library and so cannot be called from it directly. The authenticated
// client lends its "Authorization" value through it.
class HeaderValueRegistry {
 public:
  virtual ~HeaderValueRegistry() = default;

  // Throws when `name` already has a provider.
  virtual void registerValueProvider(const std::string& name, HeaderValueProvider provider) = 0;
  // Throws when `name` has no provider.
  virtual void unregisterValueProvider(const std::string& name) = 0;
};

// Answers with the registry that exists now, or null when there is none.
using HeaderValueRegistryLookup = std::function<std::shared_ptr<HeaderValueRegistry>()>;

// Installed by whoever owns the process-wide registry, before the HTTP client is built; an empty lookup
// removes it. Until one is installed there is no registry.
void setHeaderValueRegistryLookup(HeaderValueRegistryLookup lookup);

// The registry that exists now, or null. The lookup is called without any lock held here.
std::shared_ptr<HeaderValueRegistry> currentHeaderValueRegistry();

}  // namespace lum::http
