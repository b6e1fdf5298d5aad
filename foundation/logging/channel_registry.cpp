/*
 * Holds the process-wide channel list as an immutable vector behind a shared pointer. Lookups copy
 * the pointer under the mutex and search without it, while a replacement builds a new vector and
 * swaps the pointer, so a list that a reader holds is not altered.
 */
#include "foundation/logging/channel_registry.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace lum::service_library {
namespace {

// Readers take a snapshot, so a lookup never sees a list that is being replaced.
struct Registry {
  std::mutex mutex;
  // Starts as an empty list, not null, so lookups before the first replacement can dereference it.
  std::shared_ptr<const std::vector<RegisteredChannel>> channels =
      std::make_shared<const std::vector<RegisteredChannel>>();
};

Registry& registry() {
  static Registry instance;
  return instance;
}

std::shared_ptr<const std::vector<RegisteredChannel>> snapshot() {
  auto& state = registry();
  std::lock_guard lock(state.mutex);
  return state.channels;
}

// The returned pointer refers into `channels` and is valid only while the caller holds that
// snapshot.
const RegisteredChannel* findIn(const std::vector<RegisteredChannel>& channels, std::string_view name) {
  const auto found = std::find_if(channels.begin(), channels.end(),
                                  [name](const RegisteredChannel& channel) { return channel.name == name; });
  return found == channels.end() ? nullptr : &*found;
}

}  // namespace

bool isChannelRegistered(std::string_view name) {
  const auto channels = snapshot();
  return findIn(*channels, name) != nullptr;
}

bool findRegisteredChannel(std::string_view name, RegisteredChannel& channel) {
  const auto channels = snapshot();
  const auto* found = findIn(*channels, name);
  if (found == nullptr) return false;
  channel = *found;
  return true;
}

void replaceRegisteredChannels(std::vector<RegisteredChannel> channels) {
  // Built before locking, so readers do not wait for the allocation.
  auto replacement = std::make_shared<const std::vector<RegisteredChannel>>(std::move(channels));
  auto& state = registry();
  std::lock_guard lock(state.mutex);
  state.channels = std::move(replacement);
}

std::vector<RegisteredChannel> registeredChannels() { return *snapshot(); }

}  // namespace lum::service_library
