/*
 * Tells what stands at a path and lists a folder's files, using Qt for the lookups once the path's
 * bytes are a QString. The two existence checks follow symbolic links, so a dangling link counts
 * as absent.
 */
#include "foundation/file_system/file_queries.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QUrl>

#include "foundation/file_system/file_system_platform.h"
#include "foundation/logging/log.h"
#include "foundation/strings/local_bytes.h"

namespace lum::file_system {

bool fileExists(std::string_view path) {
  if (path.empty()) {
    service_library::logWarning("Empty path passed to fileExists function");
    return false;
  }
  const QString text = fundamentals::fromLocalBytes(path);
  const QUrl url(text, QUrl::TolerantMode);
  // Only a "file" URL is unwrapped; any other text is used as it came, so a % or # in a plain path
  // keeps its meaning.
  const QFileInfo info(url.scheme() == QLatin1String("file") ? url.toLocalFile() : text);
  return info.exists() && info.isFile();
}

bool directoryExists(std::string_view path) {
  if (path.empty()) {
    service_library::logWarning("Empty path passed to directoryExists function");
    return false;
  }
  const QFileInfo info(fundamentals::fromLocalBytes(path));
  return info.exists() && info.isDir();
}

bool isDirectoryEmpty(std::string_view path) {
  // An empty text and a path to a file end here too, with the answer true.
  if (!directoryExists(path)) return true;
  return internals::isDirectoryEmptyOnDisk(path);
}

std::vector<Path> listFiles(std::string_view folder, const QStringList& nameFilters, std::uint16_t maximum) {
  std::vector<Path> files;
  QDirIterator iterator(fundamentals::fromLocalBytes(folder), nameFilters, QDir::Files | QDir::Hidden);
  while (iterator.hasNext() && (maximum == 0 || files.size() < maximum)) {
    files.emplace_back(fundamentals::toLocalBytes(iterator.next()));
  }
  return files;
}

}  // namespace lum::file_system
