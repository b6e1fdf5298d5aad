#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QFileDevice>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "foundation/file_system/file_attributes.h"
#include "foundation/file_system/file_system_platform.h"

// Linux stand-ins for the Windows attributes: the read-only attribute and the write permission are both the
// owner's write bit, and an entry is hidden when its name starts with a dot. Nothing here ever touches the
// group's or others' bits, and no call follows a symbolic link.
namespace lum::file_system::internals {
namespace {

// A path's bytes are the name, UTF-8 or not. A zero byte would cut the text short and name another
// entry; no file name holds one.
bool toSystemPath(std::string_view path, std::string& systemPath) {
  if (path.find('\0') != std::string_view::npos) return false;
  systemPath.assign(path);
  return true;
}

int statusOf(std::string_view path, struct stat& status) {
  std::string systemPath;
  if (!toSystemPath(path, systemPath)) return ENOENT;
  return ::lstat(systemPath.c_str(), &status) == 0 ? 0 : errno;
}

std::string_view lastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isHiddenName(std::string_view name) { return name.size() > 1 && name[0] == '.' && name != ".."; }

// Sets or clears the owner's write bit and keeps every other bit, the set-id and sticky bits included.
// A symbolic link has no mode of its own on Linux: changing it fails (EOPNOTSUPP) instead of reaching the
// link's target.
int changeOwnerWrite(std::string_view path, bool writable) {
  std::string systemPath;
  if (!toSystemPath(path, systemPath)) return ENOENT;
  struct stat status {};
  if (::lstat(systemPath.c_str(), &status) != 0) return errno;
  const mode_t mode = status.st_mode & 07777;
  const mode_t wanted = writable ? (mode | S_IWUSR) : (mode & ~S_IWUSR);
  if (wanted == mode) return 0;
  return ::fchmodat(AT_FDCWD, systemPath.c_str(), wanted, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

}  // namespace

AttributesReading readAttributes(std::string_view path) {
  struct stat status {};
  if (const int error = statusOf(path, status); error != 0) return {0, error};
  std::uint32_t attributes = 0;
  if ((status.st_mode & S_IWUSR) == 0) attributes |= kReadOnlyAttribute;
  if (isHiddenName(lastComponent(path))) attributes |= kHiddenAttribute;
  return {attributes, 0};
}

int writeReadOnlyAttribute(std::string_view path, bool readOnly) { return changeOwnerWrite(path, !readOnly); }

// Linux hides an entry by its name alone, which a rename would change; the entry keeps its name and the
// call only confirms that it is there.
int writeHiddenAttribute(std::string_view path) {
  struct stat status {};
  return statusOf(path, status);
}

bool hasWritePermission(std::string_view path) {
  struct stat status {};
  return statusOf(path, status) == 0 && (status.st_mode & S_IWUSR) != 0;
}

PermissionFailure addWritePermission(std::string_view path) {
  const int error = changeOwnerWrite(path, true);
  if (error == 0) return {};
  return {QFileDevice::PermissionsError, std::system_category().message(error)};
}

bool isDirectoryEmptyOnDisk(std::string_view path) {
  std::string systemPath;
  if (!toSystemPath(path, systemPath)) return false;
  DIR* directory = ::opendir(systemPath.c_str());
  if (directory == nullptr) return false;
  bool empty = true;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(directory);
  return empty;
}

int moveEntry(std::string_view source, std::string_view destination) {
  std::string from;
  std::string to;
  if (!toSystemPath(source, from) || !toSystemPath(destination, to)) return ENOENT;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  // File systems without RENAME_NOREPLACE answer EINVAL; they get the check and the rename in two steps.
  if (error != EINVAL && error != ENOSYS) return error;
  struct stat status {};
  if (::lstat(to.c_str(), &status) == 0) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool isAlreadyExistsError(int errorCode) { return errorCode == EEXIST; }

int sourceMissingError() { return ENOENT; }

int moveIntoItselfError() { return EINVAL; }

int destinationHoldsSourceError() { return ENOTEMPTY; }

}  // namespace lum::file_system::internals
