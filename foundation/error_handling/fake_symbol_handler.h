#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "foundation/error_handling/symbol_handler.h"

namespace lum::error_handling::testing {

// A symbol handler whose answers a test chooses; installed for the lifetime of the object.
class FakeSymbolHandler : public internals::SymbolHandler {
 public:
  explicit FakeSymbolHandler(std::function<internals::FrameSymbol(const void*)> lookUp)
      : lookUp_(std::move(lookUp)) {
    internals::setSymbolHandlerForTesting(this);
  }
  ~FakeSymbolHandler() override { internals::setSymbolHandlerForTesting(nullptr); }
  FakeSymbolHandler(const FakeSymbolHandler&) = delete;
  FakeSymbolHandler& operator=(const FakeSymbolHandler&) = delete;

  std::optional<internals::SymbolHandlerError> initialise() override {
    ++initialisations;
    return failure;
  }
  internals::FrameSymbol lookUp(const void* address) override { return lookUp_(address); }

  // When set, initialisation fails with it.
  std::optional<internals::SymbolHandlerError> failure;
  int initialisations = 0;

 private:
  std::function<internals::FrameSymbol(const void*)> lookUp_;
};

}  // namespace lum::error_handling::testing
