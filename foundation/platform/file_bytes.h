#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "foundation/platform/version_resource.h"

namespace lum::file_system::internals {

// An open regular file read with bounded positioned reads. Nothing is mapped: a file cut short while
// it is read (an updater rewriting it) gives short reads, never a fault.
class FileBytes final : public ByteSource {
 public:
  FileBytes(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() override;

  // Opens the file at `path`; only regular files are read. Reports failure through `error`, a Windows
  // error code.
  static std::optional<FileBytes> open(const std::string& path, std::uint32_t& error);

  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  FileBytes(int descriptor, std::uint64_t size) : descriptor_(descriptor), size_(size) {}

  int descriptor_;
  std::uint64_t size_;
};

}  // namespace lum::file_system::internals
