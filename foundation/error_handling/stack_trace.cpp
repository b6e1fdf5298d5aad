/*
 * Turns captured return addresses into text, one symbolisation at a time under a process-wide
 * mutex. Both entry points lock, let symboliseLocked query the symbol handler, unlock, and only
 * then log the errors it collected. The cached variant also keeps the text in its caller's string,
 * which the same mutex guards. A per-thread flag makes a nested call on a symbolising thread
 * return empty text.
 */
#include "foundation/error_handling/stack_trace.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "foundation/error_handling/symbol_handler.h"
#include "foundation/logging/log.h"

namespace lum::error_handling {
namespace {

// Serialises symbolisations. Recursive, and paired with a per-thread flag, so that a crash while
// symbolising lets the crash path create and format further errors on the same thread.
std::recursive_mutex& stackTraceMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// The recursive mutex lets the same thread in again, so this flag is what stops a nested
// symbolisation from re-entering the handler.
thread_local bool symbolisingOnThisThread = false;

// Constant initialisation makes the pointer valid before any dynamic initialiser runs. Null
// selects the platform's handler.
constinit std::atomic<internals::SymbolHandler*> handlerForTesting{nullptr};

class SymbolisingScope {
 public:
  SymbolisingScope() { symbolisingOnThisThread = true; }
  ~SymbolisingScope() { symbolisingOnThisThread = false; }
  SymbolisingScope(const SymbolisingScope&) = delete;
  SymbolisingScope& operator=(const SymbolisingScope&) = delete;
};

struct Symbolisation {
  std::string text;
  std::vector<std::string> errors;  // logged once the mutex is released
};

std::string formatFrameLine(unsigned label, const internals::FrameSymbol& symbol, const void* address) {
  const auto value = reinterpret_cast<std::uintptr_t>(address);
  // Without a name the line shows just the address, even if a file is known.
  if (symbol.name.empty()) return fmt::format("{}: UNK - 0x{:x}\n", label, value);
  if (symbol.file.empty()) return fmt::format("{}: {} - 0x{:x}\n", label, symbol.name, value);
  return fmt::format("{}: {} @ {}:{} - 0x{:x}\n", label, symbol.name, symbol.file, symbol.line, value);
}

// Requires the stack-trace mutex.
Symbolisation symboliseLocked(void* const* frames, std::uint16_t frameCount) {
  Symbolisation result;
  // This check must come before the scope object is made: a nested scope would clear the flag on
  // leaving while the outer call is still symbolising.
  if (symbolisingOnThisThread) return result;
  SymbolisingScope scope;

  auto* handler = handlerForTesting.load();
  if (handler == nullptr) handler = &internals::platformSymbolHandler();
  // Initialisation is requested for each symbolisation, so one failure does not rule out a later
  // success.
  if (const auto error = handler->initialise()) {
    result.errors.push_back(fmt::format("Failed to initialise the symbol handler; error code: {}, reason: {}",
                                        error->code, error->reason));
    return result;
  }
  for (std::uint16_t position = 0; position < frameCount; ++position) {
    // With three frames, positions 0, 1 and 2 get the labels 2, 1 and 0. For a count of zero the
    // loop body never runs, so the subtraction cannot wrap around.
    const unsigned label = frameCount - 1u - position;
    result.text += formatFrameLine(label, handler->lookUp(frames[position]), frames[position]);
  }
  return result;
}

void logErrors(const std::vector<std::string>& errors) {
  for (const auto& error : errors) service_library::logError("{}", error);
}

}  // namespace

std::string symboliseStackTrace(void* const* frames, std::uint16_t frameCount) {
  Symbolisation result;
  {
    std::lock_guard lock(stackTraceMutex());
    result = symboliseLocked(frames, frameCount);
  }
  logErrors(result.errors);
  return std::move(result.text);
}

namespace internals {

std::string cachedStackTrace(std::string& cache, void* const* frames, std::uint16_t frameCount) {
  Symbolisation result;
  {
    std::lock_guard lock(stackTraceMutex());
    // Checked under the mutex, so threads asking for the same error's trace symbolise it once and
    // never read the string while it is being written.
    if (!cache.empty()) return cache;
    result = symboliseLocked(frames, frameCount);
    // An empty result leaves the cache empty, so the next call tries again after a failed
    // initialisation or a nested call.
    cache = result.text;
  }
  logErrors(result.errors);
  return std::move(result.text);
}

void setSymbolHandlerForTesting(SymbolHandler* handler) noexcept { handlerForTesting.store(handler); }

}  // namespace internals

}  // namespace lum::error_handling
