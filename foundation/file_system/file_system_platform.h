#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What the attribute, deletion and move operations need from the operating system; one implementation
// per platform. Paths are UTF-8; a text that is not valid UTF-8 throws StringError, as it would when
// converted for the Windows calls. Failures are reported as the system's error code, never thrown.
namespace lum::file_system::internals {

struct AttributesReading {
  std::uint32_t attributes = 0;
  int errorCode = 0;  // 0 when the attributes were read
};

// The attributes of the entry itself; a symbolic link is not followed.
AttributesReading readAttributes(std::string_view path);

// Set or clear the read-only attribute, every other attribute unchanged. 0 on success.
int writeReadOnlyAttribute(std::string_view path, bool readOnly);

// Add the hidden attribute. 0 on success.
int writeHiddenAttribute(std::string_view path);

struct PermissionFailure {
  int code = 0;  // the Qt file error (QFileDevice::FileError); 0 when the permission was added
  std::string text;
};

// Whether the entry already carries the write permission that addWritePermission gives.
bool hasWritePermission(std::string_view path);
PermissionFailure addWritePermission(std::string_view path);

// Whether the folder holds no entries; false when it cannot be read or is no folder.
bool isDirectoryEmptyOnDisk(std::string_view path);

// Renames an entry (a link is moved as a link) without ever replacing an existing destination. 0 on
// success.
int moveEntry(std::string_view source, std::string_view destination);

// The code moveEntry reports when the destination exists.
bool isAlreadyExistsError(int errorCode);

// The codes a move reports, before anything is touched, for a source that is not there, for a folder moved
// into itself, and for a destination that holds the source.
int sourceMissingError();
int moveIntoItselfError();
int destinationHoldsSourceError();

}  // namespace lum::file_system::internals
