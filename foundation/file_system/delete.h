#pragma once

#include <string_view>

#include "foundation/file_system/path.h"

// Deletion forgives what stands in its way: what does not exist counts as deleted, read-only entries are
// made writable first, and the files of a folder tree are moved out of it (hidden, under a random name)
// before they are deleted. Symbolic links are removed as links: their targets are never walked, changed or
// deleted.
namespace lum::file_system {

// Deletes the file (or symbolic link) at `path`, which may be given as a "file" URL. When the file's folder
// keeps it from being deleted, the folder is made writable for the deletion and its read-only attribute is
// restored afterwards. Throws FileError, AttributeError.
void deleteFile(const Path& path);

// Deletes whatever is at the path: a file or link as deleteFile does, a folder with everything in it.
// True when nothing is left there. Never throws: failures are logged.
bool deleteObject(std::string_view path) noexcept;

// Deletes the folder at the absolute `path` with everything in it; with `onlyIfEmpty`, a folder that holds
// anything is refused. Throws DirectoryError, AttributeError.
void deleteDirectory(std::string_view path, bool onlyIfEmpty);

// Makes the entries of `folder` writable and deletes them, sub-folders first emptied the same way, and
// then `folder` itself; everything is moved into the parent of `top` before it is deleted. Entries
// removed before a failure stay removed. Throws DirectoryError.
void makeWritableAndRemoveRecursively(std::string_view folder, std::string_view top);

// Deletes `object`: in place when it already lies in `target` (a folder path ending with the separator),
// otherwise after moving it, hidden and under its name followed by random letters, into `target`.
// Throws DirectoryError and the errors of the move.
void deleteByMoving(std::string_view object, std::string_view target);

}  // namespace lum::file_system
