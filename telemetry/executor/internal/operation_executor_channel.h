#pragma once

#include <string_view>

namespace lum::scheduling::internals {

// Every line of the executor and its operations goes to this channel, written only when it is configured.
inline constexpr std::string_view kOperationExecutorChannel = "OperationExecutor";

}  // namespace lum::scheduling::internals
