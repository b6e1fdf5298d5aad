/*
 * Builds and inspects temporary file trees for tests and can run a test body without root's
 * rights. TemporaryTree creates entries by relative path and opens its folders up again before
 * they are removed. When the process is root, runAsUnprivilegedUser forks: the child takes over
 * the tree, drops its rights, runs the body and reports back through its exit status, which the
 * parent turns into a test result.
 */
#include "foundation/file_system/file_system_test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lum::file_system::testing {
namespace {

// Makes the folders above the last component: for "/t/a/b.txt" that is "/t/a". Folders that
// already exist are fine.
void makeParents(const std::string& path) { QDir().mkpath(QFileInfo(QString::fromStdString(path)).path()); }

}  // namespace

// folder_ has to be declared before root_ in the class, since root_ is initialised from its path.
TemporaryTree::TemporaryTree() : root_(folder_.path().toStdString()) {
  if (!folder_.isValid()) throw std::runtime_error("no temporary folder");
}

TemporaryTree::~TemporaryTree() {
  // Open every folder up again so that QTemporaryDir can remove it; links are left alone.
  QDirIterator entries(folder_.path(), QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
  setMode(root_, 0700);
  while (entries.hasNext()) {
    const QString entry = entries.next();
    // chmod follows links, so without this check a link could change the mode of something outside
    // the tree.
    if (!entries.fileInfo().isSymLink()) setMode(entry.toStdString(), 0700);
  }
}

std::string TemporaryTree::writeFile(const std::string& relative, const std::string& contents) {
  const std::string full = path(relative);
  makeParents(full);
  std::ofstream(full, std::ios::binary) << contents;
  return full;
}

std::string TemporaryTree::makeFolder(const std::string& relative) {
  const std::string full = path(relative);
  QDir().mkpath(QString::fromStdString(full));
  return full;
}

// The target is stored as given and need not exist, which is how tests get dangling links. An
// entry already standing at the link's place makes the call throw.
std::string TemporaryTree::makeLink(const std::string& relative, const std::string& target) {
  const std::string full = path(relative);
  makeParents(full);
  if (::symlink(target.c_str(), full.c_str()) != 0) throw std::runtime_error("symlink failed: " + full);
  return full;
}

// A missing file and an empty one both give an empty string.
std::string readContents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

int modeOf(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return -1;
  // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes
  // 0644. No result can therefore be mistaken for the -1 above.
  return static_cast<int>(status.st_mode & 07777);
}

void setMode(const std::string& path, mode_t mode) { ::chmod(path.c_str(), mode); }

std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const QString& name :
       QDir(QString::fromStdString(folder))
           .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    names.push_back(name.toStdString());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool isWithRandomLetters(std::string_view text,
                         std::string_view before,
                         std::size_t count,
                         std::string_view after) {
  // The exact length keeps before and after from overlapping and the substr in range: "a-", 3 and
  // ".tmp" need 9 characters, as in "a-XYZ.tmp".
  if (text.size() != before.size() + count + after.size()) return false;
  if (!text.starts_with(before) || !text.ends_with(after)) return false;
  const std::string_view letters = text.substr(before.size(), count);
  return std::all_of(letters.begin(), letters.end(),
                     [](char letter) { return letter >= 'A' && letter <= 'Z'; });
}

std::string withoutLogPrefix(const std::string& line) {
  const std::size_t end = line.find("]: ");
  // Cuts after the first "]: ", so a later one inside the message survives.
  return end == std::string::npos ? line : line.substr(end + 3);
}

bool runningAsRoot() { return ::geteuid() == 0; }

namespace {

constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

// Whether a user who is neither owner nor in the group may pass through every folder above `path`.
bool othersCanReach(const std::string& path) {
  // Starts at the parent because the tree itself is handed to the unprivileged user later.
  for (std::filesystem::path folder = std::filesystem::path(path).parent_path(); !folder.empty();
       folder = folder.parent_path()) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
    // The root folder is its own parent, so the loop would never end without this.
    if (folder == folder.root_path()) break;
  }
  return true;
}

void giveTo(const std::string& root, uid_t user, gid_t group) {
  // lchown changes a link itself and never its target, which may lie outside the tree.
  if (::lchown(root.c_str(), user, group) != 0) throw std::runtime_error("chown failed: " + root);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (::lchown(entry.path().c_str(), user, group) != 0) {
      throw std::runtime_error("chown failed: " + entry.path().string());
    }
  }
}

// In the child: becomes the unprivileged user and runs `body`; never returns.
[[noreturn]] void runInChild(const TemporaryTree& tree, const std::function<void()>& body) {
  int status = 0;
  try {
    giveTo(tree.root(), kUnprivilegedUser, kUnprivilegedGroup);
    // The user is changed last: once root's rights are gone, the groups can no longer be set.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedGroup) != 0 || ::setuid(kUnprivilegedUser) != 0 ||
        ::geteuid() != kUnprivilegedUser) {
      throw std::runtime_error("could not become the unprivileged user");
    }
    body();
    // Failures recorded in the child stay in its own memory, so the exit status has to carry them:
    // 1 for a failed check, 2 for an exception.
    status = ::testing::Test::HasFailure() ? 1 : 0;
  } catch (const std::exception& error) {
    ADD_FAILURE() << "as the unprivileged user: " << error.what();
    status = 2;
  }
  // _exit does not flush stdio, so buffered failure messages would be lost without this.
  std::fflush(nullptr);
  // No destructors and no exit handlers: everything the child inherited belongs to the parent.
  ::_exit(status);
}

}  // namespace

void runAsUnprivilegedUser(TemporaryTree& tree, const std::function<void()>& body) {
  if (!runningAsRoot()) {
    body();
    return;
  }
  if (!othersCanReach(tree.root())) {
    // Leaves only this function; statements after the call in the test still run.
    GTEST_SKIP() << "the unprivileged user cannot reach the temporary folder " << tree.root();
  }
  // Output still buffered at the fork would be copied into the child and printed twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_NE(child, -1) << "fork failed";
  if (child == 0) runInChild(tree, body);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status, so WIFEXITED is asked first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the case failed as the unprivileged user (its failures are above); wait status " << status;
}

// The initialiser saves the current channels before the body replaces them; nested instances must
// end in reverse order to restore the right set.
FileSystemChannels::FileSystemChannels() : saved_(service_library::registeredChannels()) {
  service_library::replaceRegisteredChannels({{"FileSystem", 8, true}, {"Timer", 8, true}});
}

FileSystemChannels::~FileSystemChannels() { service_library::replaceRegisteredChannels(saved_); }

}  // namespace lum::file_system::testing
