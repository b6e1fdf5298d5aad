/*
 * Answers the folder queries on Linux from environment variables with fixed fallbacks, and finds
 * the running executable through /proc. A variable that is set but empty counts as unset, so a
 * lookup moves on to its next choice.
 */
#include <Poco/Path.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "foundation/environment/known_folders.h"

namespace lum::environment {
namespace {

// E_FAIL, the result code of a shell call that could not answer.
constexpr std::int32_t kShellFailure = static_cast<std::int32_t>(0x80004005u);

// The variable's value when it is set and not empty.
bool nonEmptyVariable(const char* name, std::string& value) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return false;
  value = text;
  return true;
}

}  // namespace

std::string executableDirectory() {
  std::string buffer(1024, '\0');
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink adds no terminator and cuts off a long path without an error. A result that fills all
  // 1024 bytes may therefore be incomplete and is rejected; 1023 is the longest length accepted.
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return Poco::Path::current();
  buffer.resize(static_cast<std::size_t>(length));
  // The parent keeps its trailing slash: "/opt/app/tool" gives "/opt/app/".
  return Poco::Path(buffer).parent().toString();
}

namespace internals {

bool platformShellFolder(std::int32_t csidl, std::string& folder) {
  // Returning false sends shellFolderPath on to its environment variable.
  if (csidl != kCsidlCommonAppData) return false;
  if (!nonEmptyVariable("PROGRAMDATA", folder)) folder = "/var/lib";
  return true;
}

bool platformLocalAppData(std::string& folder, std::int32_t& resultCode) {
  if (nonEmptyVariable("LOCALAPPDATA", folder) || nonEmptyVariable("XDG_DATA_HOME", folder)) return true;
  std::string home;
  if (nonEmptyVariable("HOME", home)) {
    folder = home + "/.local/share";
    return true;
  }
  resultCode = kShellFailure;
  return false;
}

}  // namespace internals

}  // namespace lum::environment
