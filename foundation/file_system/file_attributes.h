#pragma once

#include <cstdint>
#include <string_view>

namespace lum::file_system {

// Bits of the attribute value that getAttributes gives.
inline constexpr std::uint32_t kReadOnlyAttribute = 0x1;
inline constexpr std::uint32_t kHiddenAttribute = 0x2;

// The attributes of the entry at `path` (a symbolic link itself, not its target). Throws AttributeError.
std::uint32_t getAttributes(std::string_view path);

// The read-only attribute; false, with an error line, when the attributes cannot be read. Never throws.
bool isReadOnly(std::string_view path) noexcept;

// Sets or clears the read-only attribute and nothing else; no change and no log line when it already
// has the wanted state. Throws AttributeError.
void setReadOnly(std::string_view path, bool readOnly);

// Adds the hidden attribute. Throws AttributeError.
void setHidden(std::string_view path);

// Carries the owner's write permission and is not read-only. A path that cannot be read is not writable.
bool isWritable(std::string_view path) noexcept;

// Clears the read-only attribute and adds the write permission. Throws AttributeError.
void makeWritable(std::string_view path);

// Adds the write permission and leaves the read-only attribute as it was (it is cleared for the change and
// restored afterwards, also when the change fails). Throws AttributeError.
void addFilePermissions(std::string_view path);

}  // namespace lum::file_system
