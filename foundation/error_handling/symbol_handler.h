#pragma once

#include <optional>
#include <string>

namespace lum::error_handling::internals {

// What the debug information says about one code address.
struct FrameSymbol {
  std::string name;  // demangled function name; empty when unknown
  std::string file;  // source file; empty when no line is known
  unsigned line = 0;
};

struct SymbolHandlerError {
  int code = 0;
  std::string reason;
};

// The platform's symbol lookup. Only called with the stack-trace mutex held.
class SymbolHandler {
 public:
  virtual ~SymbolHandler() = default;
  // Prepares lookups; the error when the handler cannot be used.
  virtual std::optional<SymbolHandlerError> initialise() = 0;
  // `address` is a return address as captured.
  virtual FrameSymbol lookUp(const void* address) = 0;
};

// The platform's handler, created on first use.
SymbolHandler& platformSymbolHandler();

// Test seam: symbolisation uses `handler` instead of the platform's until called again with nullptr.
void setSymbolHandlerForTesting(SymbolHandler* handler) noexcept;

}  // namespace lum::error_handling::internals
