#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace lum::file_system {

// `path` followed by "-" and random upper-case letters, as many as keep the result within 260 characters
// (at most 8), naming nothing that exists yet. Throws FileError when the result would be too long or no
// free name is found, TracedError for a path of exactly 259 characters (no room for a letter).
std::string generateNeighbourPath(std::string_view path);

// Moves (renames) a file or folder. A rename that changes letter case only goes through a neighbour path;
// an existing destination is set aside until the source has taken its place (and put back when the rename
// fails), then deleted, and the destination's folders are created. The source must
// exist, and a folder is never moved into itself. Throws FileError, DirectoryError.
void move(std::string_view source, std::string_view destination);

namespace internals {

// Renames `source` to `destination`; 0 on success, otherwise the system's error code.
using MoveEntryFunction = std::function<int(std::string_view source, std::string_view destination)>;

// The final rename of move: when a Windows link file (".lnk") is in the way, it is deleted and the rename
// tried exactly once more. Throws FileError.
void moveRetryingLinkFile(std::string_view source,
                          std::string_view destination,
                          const MoveEntryFunction& moveEntry);

}  // namespace internals
}  // namespace lum::file_system
