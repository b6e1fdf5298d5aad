#pragma once

#include <functional>
#include <string_view>

namespace lum::fundamentals {

// Runs `call` and logs, at fatal level, whatever it throws, so that code calling out to other components
// (listeners, callbacks) carries on. `name` tells in the log which call failed. Never throws.
void callWrapped(std::string_view name, const std::function<void()>& call) noexcept;

}  // namespace lum::fundamentals
