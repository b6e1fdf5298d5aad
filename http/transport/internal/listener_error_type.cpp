#include "http/transport/internal/listener_error_type.h"

#include <functional>
#include <unordered_map>

#include "foundation/logging/log.h"

namespace lum::http::internals {
namespace {

using ErrorType = ResponseListener::ErrorType;
using Mapping = std::function<ErrorType(bool processorRunning)>;

Mapping always(ErrorType type) {
  return [type](bool) { return type; };
}

Mapping whileRunning(ErrorType running, ErrorType stopped) {
  return [running, stopped](bool processorRunning) { return processorRunning ? running : stopped; };
}

const std::unordered_map<int, Mapping>& mappings() {
  static const std::unordered_map<int, Mapping> table{
      {QNetworkReply::ConnectionRefusedError, always(ErrorType::ServerProblemError)},
      {QNetworkReply::RemoteHostClosedError,
       whileRunning(ErrorType::BrokenDueToPauseOrAbort, ErrorType::Other)},
      {QNetworkReply::HostNotFoundError, always(ErrorType::HostNotFound)},
      {QNetworkReply::TimeoutError, always(ErrorType::Timeout)},
      {QNetworkReply::OperationCanceledError, always(ErrorType::BrokenDueToPauseOrAbort)},
      {QNetworkReply::SslHandshakeFailedError, always(ErrorType::ServerProblemError)},
      {QNetworkReply::TemporaryNetworkFailureError, always(ErrorType::ConnectionProblemError)},
      {QNetworkReply::NetworkSessionFailedError,
       whileRunning(ErrorType::BrokenDueToPauseOrAbort, ErrorType::ConnectionProblemError)},
      {QNetworkReply::BackgroundRequestNotAllowedError, always(ErrorType::Other)},
      {QNetworkReply::TooManyRedirectsError, always(ErrorType::Other)},
      {QNetworkReply::InsecureRedirectError, always(ErrorType::Other)},
      {QNetworkReply::UnknownNetworkError, always(ErrorType::Other)},
  };
  return table;
}

}  // namespace

ResponseListener::ErrorType determineListenerErrorType(QNetworkReply::NetworkError error,
                                                       bool processorRunning) {
  const int number = static_cast<int>(error);
  const auto found = mappings().find(number);
  if (found == mappings().end()) {
    service_library::logCritical(
        "Failed to find the mapping of a Qt error number {} to a response error type.", number);
    return ErrorType::Other;
  }
  return found->second(processorRunning);
}

}  // namespace lum::http::internals
