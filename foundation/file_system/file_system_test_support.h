#pragma once

#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/logging/channel_registry.h"

// Helpers for tests that work on real files in a temporary folder.
namespace lum::file_system::testing {

// A temporary folder that is removed with everything in it, read-only parts included.
class TemporaryTree {
 public:
  TemporaryTree();
  ~TemporaryTree();
  TemporaryTree(const TemporaryTree&) = delete;
  TemporaryTree& operator=(const TemporaryTree&) = delete;

  const std::string& root() const { return root_; }
  // `relative` inside the tree.
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  // Each creates its parent folders first and returns the full path.
  std::string writeFile(const std::string& relative, const std::string& contents = "contents");
  std::string makeFolder(const std::string& relative);
  std::string makeLink(const std::string& relative, const std::string& target);

 private:
  QTemporaryDir folder_;
  std::string root_;
};

// The message of the `Error` that `call` throws, or "no error".
template <typename Error, typename Call>
std::string errorMessageOf(Call&& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.message();
  }
  return "no error";
}

std::string readContents(const std::string& path);
// The permission bits (set-id and sticky bits included) of the entry itself; -1 when there is none.
int modeOf(const std::string& path);
void setMode(const std::string& path, mode_t mode);
// Names of the entries of a folder, sorted.
std::vector<std::string> entriesOf(const std::string& folder);

// Whether `text` is `before`, then `count` letters from A to Z, then `after`.
bool isWithRandomLetters(std::string_view text,
                         std::string_view before,
                         std::size_t count,
                         std::string_view after);

// The text of a log line without its "[TID ...][...]: " prefix.
std::string withoutLogPrefix(const std::string& line);

bool runningAsRoot();

// Permission checks do not stop root (as CI runs), so a case that needs a refused permission runs its
// `body` through this. Run by anyone else it simply calls `body`. Run by root it gives `tree` to an
// unprivileged user (nobody, 65534) and calls `body` in a child process that has become that user;
// the child reports its own failures and the case fails with it.
void runAsUnprivilegedUser(TemporaryTree& tree, const std::function<void()>& body);

// Registers the channels "FileSystem" and "Timer" while it lives, so their lines are written.
class FileSystemChannels {
 public:
  FileSystemChannels();
  ~FileSystemChannels();
  FileSystemChannels(const FileSystemChannels&) = delete;
  FileSystemChannels& operator=(const FileSystemChannels&) = delete;

 private:
  std::vector<service_library::RegisteredChannel> saved_;
};

}  // namespace lum::file_system::testing
