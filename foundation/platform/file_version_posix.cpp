/*
 * Reads version blocks through POSIX descriptors and reports failures as Windows error codes. The
 * size and read functions, handed out together as one VersionInfoApi, each open the path anew, so
 * the file can change between the two calls. FileBytes owns the descriptor and records the size at
 * opening; later reads are checked against that size and then against what pread really delivers.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "foundation/platform/file_bytes.h"
#include "foundation/platform/version_info_api.h"
#include "foundation/platform/version_resource.h"

namespace lum::file_system::internals {
namespace {

std::uint32_t windowsErrorOf(int error) {
  switch (error) {
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kErrorAccessDenied;
    default:
      return kErrorGenFailure;
  }
}

std::uint32_t versionInfoSize(const std::string& path, std::uint32_t& error) {
  const auto file = FileBytes::open(path, error);
  if (!file) return 0;
  return versionBlockSize(*file, error);
}

bool readVersionBlock(const std::string& path, std::span<std::uint8_t> out, std::uint32_t& error) {
  const auto file = FileBytes::open(path, error);
  if (!file) return false;
  return copyVersionBlock(*file, out, error);
}

}  // namespace

// The source is left with descriptor -1, so its destructor doesn't close the descriptor that now
// belongs to the new object.
FileBytes::FileBytes(FileBytes&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), size_(std::exchange(other.size_, 0)) {}

FileBytes::~FileBytes() {
  if (descriptor_ >= 0) close(descriptor_);
}

std::optional<FileBytes> FileBytes::open(const std::string& path, std::uint32_t& error) {
  // Non-blocking open: a FIFO at the path must not stall the caller.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    error = windowsErrorOf(errno);
    return std::nullopt;
  }
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    error = windowsErrorOf(errno);
  } else if (!S_ISREG(status.st_mode)) {
    error = kErrorAccessDenied;
  } else {
    return FileBytes(descriptor, static_cast<std::uint64_t>(status.st_size));
  }
  // Closing comes after errno has been translated, because close may overwrite errno.
  close(descriptor);
  return std::nullopt;
}

bool FileBytes::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  // Testing the offset first keeps the unsigned subtraction from wrapping. With a size of 100,
  // offset 90 and 20 bytes wanted, 10 < 20 refuses the read.
  if (offset > size_ || size_ - offset < out.size()) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t count = pread(descriptor_, out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;  // an error, or the end of a file that got shorter
    done += static_cast<std::size_t>(count);
  }
  return true;
}

const VersionInfoApi& platformVersionInfoApi() {
  static const VersionInfoApi api{versionInfoSize, readVersionBlock};
  return api;
}

}  // namespace lum::file_system::internals
