/*
 * Buffers log messages in a process-wide store, guarded by a mutex, until they are taken in one
 * piece.
 */
#include "foundation/logging/early_messages.h"

#include <mutex>
#include <utility>

namespace lum::service_library::internals {
namespace {

struct EarlyMessageStore {
  std::mutex mutex;
  EarlyMessages kept;
};

EarlyMessageStore& store() {
  // Never destroyed: a thread may still log while the process exits.
  static auto* const instance = new EarlyMessageStore();
  return *instance;
}

}  // namespace

void keepEarlyMessage(Poco::Message message) {
  auto& state = store();
  std::lock_guard lock(state.mutex);
  // The oldest lines win: of 515 messages, the first 512 stay and `dropped` becomes 3.
  if (state.kept.messages.size() >= kEarlyMessageLimit) {
    ++state.kept.dropped;
    return;
  }
  state.kept.messages.push_back(std::move(message));
}

EarlyMessages takeEarlyMessages() {
  auto& state = store();
  std::lock_guard lock(state.mutex);
  // List and count are swapped out under one lock, so a message is kept or counted in exactly one
  // batch.
  return std::exchange(state.kept, EarlyMessages{});
}

}  // namespace lum::service_library::internals
