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
#include "foundation/strings/local_bytes.h"
#include "foundation/strings/random_characters.h"

namespace lum::file_system {
namespace {

constexpr std::string_view kChannel = "FileSystem";
constexpr std::uint8_t kRandomNameLength = 8;

// The path without trailing separators ("/" stays as it is). "link/" names the folder a link points to,
// so every walk decides link or not on the link's own entry, and works on that entry.
std::string_view withoutTrailingSeparators(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// QFileInfo reads the entry itself (lstat), not what a link points to.
bool isSymbolicLink(std::string_view entry) { return QFileInfo(fundamentals::fromLocalBytes(entry)).isSymLink(); }

void logNowWritable(std::string_view path) {
  service_library::logChannelInformation(
      kChannel, "The file '{}' is now {}writable by user, group, and other.", path, "");
}

// Removes what is at `path` where it stands: a link or file by itself, a folder with its contents (links
// inside it are removed as links). True when nothing is left.
bool removeInPlace(std::string_view path) {
  const std::string_view entry = withoutTrailingSeparators(path);
  const QString text = fundamentals::fromLocalBytes(entry);
  const QFileInfo info(text);
  if (info.isSymLink()) return QFile::remove(text);
  if (info.isDir()) return QDir(text).removeRecursively();
  if (!exists(entry)) return true;
  return QFile::remove(text);
}

}  // namespace

void deleteFile(const Path& path) {
  const std::string& text = path.string();
  QString localFile = fundamentals::fromLocalBytes(text);
  if (const QUrl url(localFile, QUrl::TolerantMode); url.scheme() == QLatin1String("file")) {
    localFile = url.toLocalFile();
  }
  const QFileInfo info(localFile);
  if (!info.isAbsolute()) throw FileError(text, "Path is not absolute.");
  const std::string parent = fundamentals::toLocalBytes(info.dir().absolutePath());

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
    const bool parentWasReadOnly = isReadOnly(parent);
    setReadOnly(parent, false);
    if (parentWasReadOnly) {
      restoreParent.emplace("Restore Parent Read Only Attribute", [parent] { setReadOnly(parent, true); });
    }
    addFilePermissions(parent);
    logNowWritable(parent);
  }
  if (!info.isSymLink() && !isWritable(fundamentals::toLocalBytes(localFile))) {
    makeWritable(fundamentals::toLocalBytes(localFile));
  }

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
    const std::string_view entry = withoutTrailingSeparators(path);
    const QFileInfo info(fundamentals::fromLocalBytes(entry));
    if (!info.isDir() || info.isSymLink()) {
      deleteFile(Path(std::string(entry)));
    } else {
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
  const QString folder = fundamentals::fromLocalBytes(path);
  if (!QDir::isAbsolutePath(folder)) throw DirectoryError(std::string(path), "Path is not absolute.");

  // A link to a folder is removed as a link, dangling or not; its target is not walked or changed.
  const std::string_view entry = withoutTrailingSeparators(path);
  const bool isLink = isSymbolicLink(entry);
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
  makeWritableAndRemoveRecursively(entry, entry);
  service_library::logInformation("The directory '{}' was deleted {}.", path,
                                  onlyIfEmpty ? "(it was empty)" : "recursively");
}

void makeWritableAndRemoveRecursively(std::string_view folder, std::string_view top) {
  try {
    const std::string_view entry = withoutTrailingSeparators(folder);
    const QString folderText = fundamentals::fromLocalBytes(entry);
    const std::string target = parentDirectory(withoutTrailingSeparators(top));
    if (!isSymbolicLink(entry)) {
      QDirIterator entries(folderText,
                           QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
      while (entries.hasNext()) {
        const std::string child = fundamentals::toLocalBytes(entries.next());
        const QFileInfo info = entries.fileInfo();
        if (info.isSymLink()) {
          deleteByMoving(child, target);
          continue;
        }
        setReadOnly(child, false);
        addFilePermissions(child);
        logNowWritable(child);
        if (info.isDir()) {
          makeWritableAndRemoveRecursively(child, top);
        } else {
          deleteByMoving(child, target);
        }
      }
      makeWritable(entry);
    }
    deleteByMoving(entry, target);
  } catch (const std::exception& error) {
    const bool isFolder = QFileInfo(fundamentals::fromLocalBytes(folder)).isDir();
    throw DirectoryError(std::string(folder),
                         fmt::format("Could not remove {} '{}'.", isFolder ? "directory" : "file", folder),
                         error);
  }
}

void deleteByMoving(std::string_view object, std::string_view target) {
  service_library::logChannelInformation(
      kChannel, "Attempting to remove object '{}' by moving it to '{}' and then deleting.", object, target);
  const std::string objectPath(object);
  const std::string_view entry = withoutTrailingSeparators(object);
  if (fundamentals::equalsIgnoreCase(parentDirectory(entry), target)) {
    service_library::logChannelInformation(kChannel, "Attempting to delete object '{}'.", object);
    if (!removeInPlace(entry))
      throw DirectoryError(objectPath, "Could not remove '" + objectPath + "'.");
    return;
  }
  const std::string newPath =
      joinPaths(target, fileName(entry) + fundamentals::generateRandomCharacters(kRandomNameLength));
  setHidden(entry);
  move(entry, newPath);
  if (!removeInPlace(newPath)) throw DirectoryError(newPath, "Could not remove '" + newPath + "'.");
}

}  // namespace lum::file_system
