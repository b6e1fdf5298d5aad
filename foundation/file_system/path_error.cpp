#include "foundation/file_system/path_error.h"

namespace lum::file_system {
namespace {

std::string describe(const std::string& path, const std::string& reason) {
  std::string message = "Failed performing an operation upon the path '" + path + "'.";
  if (!reason.empty()) message += "\nSpecific Reason: " + reason;
  return message;
}

}  // namespace

PathError::PathError(const std::string& path, const std::string& reason)
    : TracedError(describe(path, reason)) {}

}  // namespace lum::file_system
