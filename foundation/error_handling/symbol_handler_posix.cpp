#include "foundation/error_handling/symbol_handler.h"

#include <backtrace.h>
#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace lum::error_handling::internals {
namespace {

std::string demangle(const char* name) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(name);
}

struct ReportedError {
  bool reported = false;
  int code = 0;
  std::string message;
};

// libbacktrace hands one data pointer to both the result and the error callback.
struct Lookup {
  FrameSymbol symbol;
  std::string lineName;
  ReportedError error;
};

void recordError(void* data, const char* message, int code) {
  auto& error = static_cast<Lookup*>(data)->error;
  if (error.reported) return;
  error.reported = true;
  error.code = code;
  try {
    error.message = message != nullptr ? message : "";
  } catch (...) {
    error.message.clear();
  }
}

// Called from the innermost inlined function outwards; the first call with a file gives the source line.
// Its function name is DWARF's short one, so it only stands in when the symbol table has no name.
int takeLineInfo(void* data, std::uintptr_t, const char* file, int line, const char* function) {
  auto& lookup = *static_cast<Lookup*>(data);
  try {
    if (lookup.lineName.empty() && function != nullptr) lookup.lineName = function;
    if (lookup.symbol.file.empty() && file != nullptr && line > 0) {
      lookup.symbol.file = file;
      lookup.symbol.line = static_cast<unsigned>(line);
    }
  } catch (...) {
    lookup.symbol = {};
  }
  return 1;
}

// The symbol table names the function that contains the address, with its full (mangled) name.
void takeSymbolName(void* data, std::uintptr_t, const char* name, std::uintptr_t, std::uintptr_t) {
  if (name == nullptr) return;
  auto& symbol = static_cast<Lookup*>(data)->symbol;
  try {
    symbol.name = demangle(name);
  } catch (...) {
    symbol.name.clear();
  }
}

std::string reasonFor(const ReportedError& error) {
  if (error.code > 0) {
    const char* text = std::strerror(error.code);
    if (text != nullptr && *text != '\0') return text;
  }
  return error.message.empty() ? std::string("UNKNOWN.") : error.message;
}

// libbacktrace over the running executable and its loaded shared objects. Its state cannot be freed, so
// one is made for the process on the first symbolisation.
class BacktraceSymbolHandler final : public SymbolHandler {
 public:
  std::optional<SymbolHandlerError> initialise() override {
    if (!attempted_) {
      attempted_ = true;
      failure_ = createState();
    }
    return failure_;
  }

  FrameSymbol lookUp(const void* address) override {
    // A return address points after the call; look up the call itself.
    return lookUpPc(reinterpret_cast<std::uintptr_t>(address) - 1).symbol;
  }

 private:
  Lookup lookUpPc(std::uintptr_t pc) {
    Lookup lookup;
    backtrace_syminfo(state_, pc, takeSymbolName, recordError, &lookup);
    backtrace_pcinfo(state_, pc, takeLineInfo, recordError, &lookup);
    if (lookup.symbol.name.empty()) {
      lookup.symbol.name = lookup.lineName.empty() ? std::string() : demangle(lookup.lineName.c_str());
    }
    if (lookup.symbol.name.empty()) lookup.symbol.file.clear();
    return lookup;
  }

  std::optional<SymbolHandlerError> createState() {
    Lookup creation;
    state_ = backtrace_create_state(nullptr, /*threaded=*/1, recordError, &creation);
    if (state_ == nullptr) return SymbolHandlerError{creation.error.code, reasonFor(creation.error)};
    // The debug information is read on the first lookup; looking up this very code tells whether the
    // executable could be read at all (missing debug information alone is no failure).
    const auto probe = lookUpPc(reinterpret_cast<std::uintptr_t>(&demangle));
    if (probe.symbol.name.empty() && probe.error.reported) {
      return SymbolHandlerError{probe.error.code, reasonFor(probe.error)};
    }
    return std::nullopt;
  }

  backtrace_state* state_ = nullptr;
  bool attempted_ = false;
  std::optional<SymbolHandlerError> failure_;
};

}  // namespace

SymbolHandler& platformSymbolHandler() {
  static BacktraceSymbolHandler handler;
  return handler;
}

}  // namespace lum::error_handling::internals
