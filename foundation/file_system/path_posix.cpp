#include <sys/stat.h>

#include <string>

#include "foundation/file_system/path_platform.h"

namespace lum::file_system::internals {

// Linux file systems tell case apart: "/data/Game" and "/data/game" are two different folders.
QString foldCaseForFileSystem(const QString& path) { return path; }

bool somethingExistsAt(const std::string& path) {
  // A zero byte would cut the text short and ask about another path; no file name holds one.
  if (path.find('\0') != std::string::npos) return false;
  // lstat, like GetFileAttributesW, reports a symbolic link itself, so a dangling link exists too.
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace lum::file_system::internals
