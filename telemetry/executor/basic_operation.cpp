#include "telemetry/executor/basic_operation.h"

#include <utility>

#include "foundation/logging/log.h"
#include "telemetry/executor/internal/operation_executor_channel.h"

namespace lum::scheduling {

BasicOperation::BasicOperation(Poco::UUID id, std::string description)
    : id_(std::move(id)), description_(std::move(description)) {}

void BasicOperation::abort(const fundamentals::AbortReason& reason) {
  service_library::logChannelInformation(internals::kOperationExecutorChannel,
                                         "Aborting operation '{}' due to '{}'.", id_.toString(), reason);
  signal_.abort(reason);
}

}  // namespace lum::scheduling
