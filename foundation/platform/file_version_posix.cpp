/*
 * Implements the size and read calls of VersionInfoApi for POSIX systems by mapping the file and
 * searching its bytes for a version block. Both calls open, map and search the file afresh and
 * share no state, so the file may change between them. System errors are translated into Windows
 * error codes, because callers put those numbers into their messages.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "foundation/platform/version_info_api.h"
#include "foundation/platform/version_resource.h"

namespace lum::file_system::internals {
namespace {

// Errors without a close Windows counterpart, such as running out of descriptors, become the
// general failure code.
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

// A regular file mapped read-only for as long as it lives.
class MappedFile {
 public:
  MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}
  // The source is left with a null pointer, so that only one object unmaps the memory.
  MappedFile(MappedFile&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile() {
    if (data_ != nullptr) munmap(data_, size_);
  }

  // Non-blocking open: a FIFO at the path must not stall the caller; only regular files are read.
  static std::optional<MappedFile> open(const std::string& path, std::uint32_t& error) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
      error = windowsErrorOf(errno);
      return std::nullopt;
    }
    std::optional<MappedFile> file;
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
      error = windowsErrorOf(errno);
    } else if (!S_ISREG(status.st_mode)) {
      error = kErrorAccessDenied;
    } else if (status.st_size == 0) {
      // mmap refuses a length of zero, so an empty file becomes a null mapping, which the
      // destructor skips. The search then sees zero bytes instead of an open error.
      file.emplace(nullptr, 0);
    } else {
      const auto size = static_cast<std::size_t>(status.st_size);
      void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
      if (data == MAP_FAILED) {
        error = windowsErrorOf(errno);
      } else {
        file.emplace(data, size);
      }
    }
    // The mapping outlives its descriptor, so closing here is enough for all branches. The errors
    // were taken from errno beforehand, since close may change it.
    close(descriptor);
    return file;
  }

  // The view is valid only while this object lives.
  Bytes bytes() const { return {static_cast<const std::uint8_t*>(data_), size_}; }

 private:
  void* data_;
  std::size_t size_;
};

// The block returned points into the mapping, so `file` must outlive it.
std::optional<Bytes> findBlock(const MappedFile& file, std::uint32_t& error) {
  const BlockLookup lookup = locateVersionBlock(file.bytes());
  if (!lookup.block) {
    error = lookup.error;
    return std::nullopt;
  }
  return lookup.block;
}

std::uint32_t versionInfoSize(const std::string& path, std::uint32_t& error) {
  const auto file = MappedFile::open(path, error);
  if (!file) return 0;
  const auto block = findBlock(*file, error);
  if (!block) return 0;
  // A size of 0 means failure to the caller, so an empty block needs an error code of its own.
  if (block->empty()) {
    error = kErrorResourceDataNotFound;
    return 0;
  }
  // Capped rather than cast directly, since a plain cast would wrap a larger size.
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(block->size(), std::numeric_limits<std::uint32_t>::max()));
}

bool readVersionBlock(const std::string& path, std::span<std::uint8_t> out, std::uint32_t& error) {
  const auto file = MappedFile::open(path, error);
  if (!file) return false;
  const auto block = findBlock(*file, error);
  if (!block) return false;
  // The block may have grown or shrunk since its size was asked for. Copying the smaller count
  // keeps the write inside `out`; a shorter block leaves the end of `out` untouched.
  const std::size_t count = std::min(block->size(), out.size());
  std::copy_n(block->begin(), count, out.begin());
  return true;
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference may be stored.
const VersionInfoApi& platformVersionInfoApi() {
  static const VersionInfoApi api{versionInfoSize, readVersionBlock};
  return api;
}

}  // namespace lum::file_system::internals
