/*
 * Reads and changes the read-only, hidden and write-permission state of an entry through the
 * platform calls in internals. getAttributes is the base of the rest: it turns a platform error
 * code into an AttributeError, and setReadOnly and setHidden ask it first, so that an entry
 * already in the wanted state is not written again. isReadOnly wraps it for callers that must not
 * see an exception. makeWritable clears the read-only attribute itself, because addFilePermissions
 * alone would put it back on leaving.
 */
#include "foundation/file_system/file_attributes.h"

#include <QFileInfo>

#include <exception>
#include <string>

#include <fmt/format.h>

#include "foundation/file_system/file_system_errors.h"
#include "foundation/file_system/file_system_platform.h"
#include "foundation/fundamentals/scope_guard.h"
#include "foundation/logging/log.h"
#include "foundation/strings/local_bytes.h"

namespace lum::file_system {
namespace {

constexpr std::string_view kChannel = "FileSystem";

// The permission kind that addFilePermissions adds, as it appears in its log lines and errors: write.
constexpr unsigned kWritePermission = 2;

}  // namespace

std::uint32_t getAttributes(std::string_view path) {
  const internals::AttributesReading reading = internals::readAttributes(path);
  if (reading.errorCode != 0) {
    throw AttributeError(
        std::string(path),
        fmt::format("Could not get the current attributes, error code: {}.", reading.errorCode));
  }
  return reading.attributes;
}

bool isReadOnly(std::string_view path) noexcept {
  try {
    // The mask ignores the other bits: a value of 0x3 (read-only and hidden) gives 0x1 and so
    // true, 0x2 gives false.
    return (getAttributes(path) & kReadOnlyAttribute) != 0;
  } catch (const std::exception& error) {
    service_library::logError("Failed to determine read-only attribute, defaulting to false. {}",
                              error.what());
    return false;
  }
}

void setReadOnly(std::string_view path, bool readOnly) {
  const bool current = (getAttributes(path) & kReadOnlyAttribute) != 0;
  if (current == readOnly) return;
  if (const int error = internals::writeReadOnlyAttribute(path, readOnly); error != 0) {
    throw AttributeError(std::string(path),
                         fmt::format("Could not set read-only attribute, error code: {}.", error));
  }
  service_library::logChannelInformation(kChannel, "The file '{}' read-only flag was {}set.", path,
                                         readOnly ? "" : "un");
}

void setHidden(std::string_view path) {
  if ((getAttributes(path) & kHiddenAttribute) != 0) return;
  if (const int error = internals::writeHiddenAttribute(path); error != 0) {
    throw AttributeError(std::string(path),
                         fmt::format("Could not set hidden attribute, error code: {}.", error));
  }
}

bool isWritable(std::string_view path) noexcept {
  const bool ownerMayWrite =
      QFileInfo(fundamentals::fromLocalBytes(path)).permissions().testFlag(QFile::WriteOwner);
  // The order matters for a missing path: it carries no permission flags, so isReadOnly is not
  // called and logs no error line.
  return ownerMayWrite && !isReadOnly(path);
}

void makeWritable(std::string_view path) {
  setReadOnly(path, false);
  addFilePermissions(path);
  service_library::logChannelInformation(
      kChannel, "The file '{}' is now {}writable by user, group, and other.", path, "");
}

void addFilePermissions(std::string_view path) {
  // An entry whose attributes cannot be read counts as not read-only here, which leaves it to the
  // permission step below to report the failure.
  const bool wasReadOnly = isReadOnly(path);
  if (wasReadOnly) setReadOnly(path, false);
  // Set up only after the clearing has succeeded, so a setReadOnly that throws above leaves
  // nothing to restore. The lambda keeps a view of the path, which is enough because the guard
  // ends with this call.
  const fundamentals::NamedScopeGuard restoreReadOnly("Restore Read Only Attribute", [path, wasReadOnly] {
    if (wasReadOnly) setReadOnly(path, true);
  });

  if (internals::hasWritePermission(path)) {
    // kWritePermission only feeds the messages, where it prints as 0x2; the platform call takes no
    // permission argument.
    service_library::logChannelInformation(
        kChannel, "File '{}' already has the requested permissions ({:#x}) set.", path, kWritePermission);
    return;
  }
  const internals::PermissionFailure failure = internals::addWritePermission(path);
  if (failure.code != 0) {
    throw AttributeError(std::string(path), fmt::format("Could not add permissions '{:#x}': {} (code: {})",
                                                        kWritePermission, failure.text, failure.code));
  }
  service_library::logChannelInformation(kChannel, "Added permissions '{:#x}' on file '{}'.",
                                         kWritePermission, path);
}

}  // namespace lum::file_system
