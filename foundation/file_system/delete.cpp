/*
 * Deletes files, links and folder trees, treating paths that are already gone as success.
 * deleteFile tries a plain removal first and changes permissions only when that fails.
 * deleteDirectory validates its path and starts makeWritableAndRemoveRecursively, which works from
 * the deepest folders upwards and passes entries to deleteByMoving, where they are renamed into
 * the folder above the tree before removal. deleteObject chooses between the two routes and turns
 * their exceptions into a logged false.
 */
#include "foundation/file_system/delete.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <exception>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "foundation/file_system/file_attributes.h"
#include "foundation/file_system/file_queries.h"
#include "foundation/file_system/file_system_errors.h"
#include "foundation/file_system/move.h"
#include "foundation/file_system/path_join.h"
#include "foundation/file_system/path_queries.h"
#include "foundation/fundamentals/scope_guard.h"
#include "foundation/fundamentals/scope_timer.h"
#include "foundation/logging/log.h"
#include "foundation/strings/case_insensitive.h"
#include "foundation/strings/random_characters.h"
#include "foundation/strings/unicode_conversion.h"

namespace lum::file_system {
namespace {

constexpr std::string_view kChannel = "FileSystem";
constexpr std::uint8_t kRandomNameLength = 8;

void logNowWritable(std::string_view path) {
  service_library::logChannelInformation(
      kChannel, "The file '{}' is now {}writable by user, group, and other.", path, "");
}

// Removes what is at `path` where it stands: a link or file by itself, a folder with its contents (links
// inside it are removed as links). True when nothing is left.
bool removeInPlace(const std::string& path) {
  const QString text = fundamentals::toQString(path);
  const QFileInfo info(text);
  // Tested before isDir(), which follows links: a link to a folder would otherwise lose the
  // contents of its target.
  if (info.isSymLink()) return QFile::remove(text);
  if (info.isDir()) return QDir(text).removeRecursively();
  if (!exists(path)) return true;
  return QFile::remove(text);
}

}  // namespace

void deleteFile(const Path& path) {
  const std::string& text = path.string();
  QString localFile = fundamentals::toQString(text);
  if (const QUrl url(localFile, QUrl::TolerantMode); url.scheme() == QLatin1String("file")) {
    localFile = url.toLocalFile();
  }
  const QFileInfo info(localFile);
  if (!info.isAbsolute()) throw FileError(text, "Path is not absolute.");
  const std::string parent = info.dir().absolutePath().toStdString();

  // exists() follows links and is false for a dangling one, so the link test is needed to have
  // such a link deleted rather than reported as missing.
  if (!info.exists() && !info.isSymLink()) {
    service_library::logChannelInformation(kChannel, "File {} does not exist. Treat as successful delete.",
                                           text);
    return;
  }
  QFile file(localFile);
  if (file.remove()) {
    service_library::logChannelInformation(kChannel, "Deleted file: {}", text);
    return;
  }

  // The folder is only opened up for this deletion; whatever happens next, it is closed again.
  std::optional<fundamentals::NamedScopeGuard> restoreParent;
  if (!isWritable(parent)) {
    // Read before the attribute is cleared, as the old state is lost afterwards. The guard is set
    // up before the permissions are extended, so an exception from that step or from the final
    // removal still restores the attribute.
    const bool parentWasReadOnly = isReadOnly(parent);
    setReadOnly(parent, false);
    if (parentWasReadOnly) {
      restoreParent.emplace("Restore Parent Read Only Attribute", [parent] { setReadOnly(parent, true); });
    }
    addFilePermissions(parent);
    logNowWritable(parent);
  }
  // Skipped for links, so that the permissions of the target stay as they are.
  if (!info.isSymLink() && !isWritable(localFile.toStdString())) makeWritable(localFile.toStdString());

  if (!file.remove()) {
    throw FileError(text, fmt::format("Failed to delete file '{}' (code {}): {}", text,
                                      static_cast<int>(file.error()), file.errorString().toStdString()));
  }
  service_library::logChannelInformation(kChannel, "Deleted file: {}", text);
}

bool deleteObject(std::string_view path) noexcept {
  try {
    if (!exists(path)) {
      service_library::logChannelInformation(
          kChannel,
          "Attempted to delete a non-existent file or directory. Acting as if delete was successful: {}",
          path);
      return true;
    }
    const QFileInfo info(fundamentals::toQString(path));
    // A link to a folder also counts as a folder for isDir(), so the link test sends it to
    // deleteFile, which removes just the link.
    if (!info.isDir() || info.isSymLink()) {
      deleteFile(Path(std::string(path)));
    } else {
      // A folder with contents passes false and is removed recursively. An empty one passes true
      // and is checked again inside, so if an entry appears in between, the deletion is refused
      // and the result is false.
      deleteDirectory(path, isDirectoryEmpty(path));
    }
    return true;
  } catch (const std::exception& error) {
    service_library::logError("Could not remove '{}'. Error: {}", path, error.what());
    return false;
  }
}

void deleteDirectory(std::string_view path, bool onlyIfEmpty) {
  const fundamentals::ScopeTimer timer("deleteDirectory (" + std::string(path) + ") timer");
  if (path.empty()) throw DirectoryError(std::string(path), "Empty path passed.");
  const QString folder = fundamentals::toQString(path);
  if (!QDir::isAbsolutePath(folder)) throw DirectoryError(std::string(path), "Path is not absolute.");

  // A link to a folder is removed as a link, dangling or not; its target is not walked or changed.
  const bool isLink = QFileInfo(folder).isSymLink();
  if (!isLink && !QDir(folder).exists()) {
    service_library::logChannelInformation(
        kChannel, "Directory '{}' does not exist. Treating as successful delete.", path);
    return;
  }
  if (onlyIfEmpty && !isDirectoryEmpty(path))
    throw DirectoryError(std::string(path), "Directory is not empty.");
  if (!isLink && !isWritable(path)) {
    service_library::logChannelInformation(kChannel, "Making the directory '{}' writable prior to deletion.",
                                           path);
    makeWritable(path);
  }
  // The folder is both the starting point and the fixed top, whose parent receives the moved
  // entries at every depth of the recursion.
  makeWritableAndRemoveRecursively(path, path);
  service_library::logInformation("The directory '{}' was deleted {}.", path,
                                  onlyIfEmpty ? "(it was empty)" : "recursively");
}

void makeWritableAndRemoveRecursively(std::string_view folder, std::string_view top) {
  try {
    const QString folderText = fundamentals::toQString(folder);
    // Taken from `top`, not from `folder`: with top "/a/b", the file "/a/b/c/d.txt" is moved
    // straight into "/a/", however deep it lies.
    const std::string target = parentDirectory(top);
    if (!QFileInfo(folderText).isSymLink()) {
      // Lists a single level, since the recursion below does the descent. Without Hidden and
      // System, such entries would be passed over and not made writable.
      QDirIterator entries(folderText,
                           QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
      while (entries.hasNext()) {
        const std::string entry = entries.next().toStdString();
        const QFileInfo info = entries.fileInfo();
        // Handled before the permission changes and the descent, both of which could otherwise
        // reach the link's target.
        if (info.isSymLink()) {
          deleteByMoving(entry, target);
          continue;
        }
        // Has to come before the recursion, because entries can be moved out of a sub-folder only
        // when that folder is writable.
        setReadOnly(entry, false);
        addFilePermissions(entry);
        logNowWritable(entry);
        if (info.isDir()) {
          makeWritableAndRemoveRecursively(entry, top);
        } else {
          deleteByMoving(entry, target);
        }
      }
      makeWritable(folder);
    }
    // By now the listed entries are gone. A sub-folder is moved up first, whereas `top` already
    // lies in the target and is removed in place.
    deleteByMoving(folder, target);
  } catch (const std::exception& error) {
    const bool isFolder = QFileInfo(fundamentals::toQString(folder)).isDir();
    // Each level wraps the error of the level below, so a failure deep in the tree arrives with
    // one DirectoryError for every folder on the way up.
    throw DirectoryError(std::string(folder),
                         fmt::format("Could not remove {} '{}'.", isFolder ? "directory" : "file", folder),
                         error);
  }
}

void deleteByMoving(std::string_view object, std::string_view target) {
  service_library::logChannelInformation(
      kChannel, "Attempting to remove object '{}' by moving it to '{}' and then deleting.", object, target);
  const std::string objectPath(object);
  if (fundamentals::equalsIgnoreCase(parentDirectory(object), target)) {
    service_library::logChannelInformation(kChannel, "Attempting to delete object '{}'.", object);
    if (!removeInPlace(objectPath))
      throw DirectoryError(objectPath, "Could not remove '" + objectPath + "'.");
    return;
  }
  // The eight random characters keep entries of the same name from different sub-folders, or one
  // already in the target, from colliding: "d.txt" becomes "d.txt" plus eight characters.
  const std::string newPath =
      joinPaths(target, fileName(object) + fundamentals::generateRandomCharacters(kRandomNameLength));
  setHidden(object);
  move(object, newPath);
  // After the move the object exists only under its new name, so a failed removal leaves it there
  // and the error names that path.
  if (!removeInPlace(newPath)) throw DirectoryError(newPath, "Could not remove '" + newPath + "'.");
}

}  // namespace lum::file_system
