#include "foundation/file_system/move.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <exception>
#include <optional>

#include <fmt/format.h>

#include "foundation/file_system/delete.h"
#include "foundation/file_system/directory_for_file.h"
#include "foundation/file_system/file_system_errors.h"
#include "foundation/file_system/file_system_platform.h"
#include "foundation/file_system/path.h"
#include "foundation/file_system/path_join.h"
#include "foundation/file_system/path_queries.h"
#include "foundation/logging/log.h"
#include "foundation/strings/case_insensitive.h"
#include "foundation/strings/local_bytes.h"
#include "foundation/strings/random_characters.h"

namespace lum::file_system {
namespace {

// Neighbour paths stay within the classic Windows path limit.
constexpr std::size_t kLongestNeighbour = 260;
constexpr std::size_t kMostRandomLetters = 8;
// With 8 letters a taken name is all but impossible; with a single letter 26 names are possible.
constexpr int kNeighbourAttempts = 64;

std::string moveFailure(std::string_view destination, int errorCode) {
  return fmt::format("Could not move to {}; Error code: {}", destination, errorCode);
}

// Where the entry at `path` lives: its absolute, cleaned path with every link in the folders above it
// resolved, but not a link at the entry itself (a link is moved as a link). Two spellings of one entry
// give the same text.
QString entryLocation(std::string_view path) {
  const QFileInfo entry(QDir::cleanPath(QFileInfo(fundamentals::fromLocalBytes(path)).absoluteFilePath()));
  QString folder = entry.path();
  QStringList below = {entry.fileName()};
  while (!QFileInfo::exists(folder) && !QDir(folder).isRoot()) {
    below.prepend(QFileInfo(folder).fileName());
    folder = QFileInfo(folder).path();
  }
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return QDir::cleanPath((canonical.isEmpty() ? folder : canonical) + QLatin1Char('/') + below.join('/'));
}

bool isInside(const QString& candidate, const QString& folder) {
  const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  return candidate.startsWith(prefix);
}

bool isFolderNotLink(std::string_view path) {
  const QFileInfo info(fundamentals::fromLocalBytes(path));
  return info.isDir() && !info.isSymLink();
}

// A free name beside `destination` to keep it under while the source takes its place. A destination too
// long for a neighbour path gets a short random name in its folder instead.
std::string asidePath(std::string_view destination) {
  try {
    return generateNeighbourPath(destination);
  } catch (const std::exception&) {
    const std::string folder = parentDirectory(destination);
    for (int attempt = 0; attempt < kNeighbourAttempts; ++attempt) {
      std::string result = joinPaths(folder, fundamentals::generateRandomCharacters(kMostRandomLetters));
      if (!exists(result)) return result;
    }
    throw;
  }
}

// Moves what is at `destination` aside; throws FileError when it cannot be.
std::string setAside(std::string_view destination) {
  try {
    const std::string aside = asidePath(destination);
    if (const int error = internals::moveEntry(destination, aside); error != 0) {
      throw FileError(std::string(destination), moveFailure(aside, error));
    }
    return aside;
  } catch (const std::exception& cause) {
    throw FileError(std::string(destination), "Failed to remove the file or directory.", cause);
  }
}

// After a failed move, what was at the destination goes back there.
void putBack(const std::string& aside, std::string_view destination) noexcept {
  try {
    if (const int error = internals::moveEntry(aside, destination); error != 0) {
      service_library::logError("Could not move '{}' back to '{}'; Error code: {}", aside, destination, error);
    }
  } catch (const std::exception& error) {
    service_library::logError("Could not move '{}' back to '{}'. Error: {}", aside, destination, error.what());
  }
}

}  // namespace

std::string generateNeighbourPath(std::string_view path) {
  // Unsigned on purpose: a path longer than 259 characters also gets 8 letters, and fails the length check.
  const std::size_t room = (kLongestNeighbour - 1) - path.size();
  const auto count = static_cast<std::uint8_t>(room < kMostRandomLetters ? room : kMostRandomLetters);
  for (int attempt = 0; attempt < kNeighbourAttempts; ++attempt) {
    std::string result = std::string(path) + "-" + fundamentals::generateRandomCharacters(count);
    if (result.size() > kLongestNeighbour) {
      throw FileError(std::string(path), "Cannot generate the new path as it would be too long.");
    }
    if (!exists(result)) return result;
  }
  throw FileError(std::string(path), "Cannot generate a new path that is not already taken.");
}

void move(std::string_view source, std::string_view destination) {
  if (source == destination) return;
  // Nothing at the destination is touched for a source that is not there.
  if (!exists(source))
    throw FileError(std::string(source), moveFailure(destination, internals::sourceMissingError()));

  if (fundamentals::equalsIgnoreCase(source, destination)) {
    const std::string neighbour = generateNeighbourPath(source);
    service_library::logInformation(
        "Detected file/directory move on case insensitive platform with the same name. Will first rename the "
        "old "
        "path to '{}', before renaming to the new path.",
        neighbour);
    move(source, neighbour);
    move(neighbour, destination);
    return;
  }

  // Clearing the destination must never delete the source: not when both name the same entry, not when a
  // folder would be moved into itself, and not when the destination is a folder that holds the source.
  const QString from = entryLocation(source);
  const QString to = entryLocation(destination);
  if (from == to) return;
  if (isFolderNotLink(source) && isInside(to, from)) {
    throw FileError(std::string(source), moveFailure(destination, internals::moveIntoItselfError()));
  }
  if (isFolderNotLink(destination) && isInside(from, to)) {
    throw FileError(std::string(source), moveFailure(destination, internals::destinationHoldsSourceError()));
  }

  // An existing destination is only moved aside until the source has taken its place, and is put back
  // when the rename fails (across file systems, for one): a failed move leaves both sides as they were.
  std::optional<std::string> aside;
  if (exists(destination)) aside = setAside(destination);
  try {
    if (!CreateDirectoryForFile(destination)) {
      throw DirectoryError(std::string(destination), "Failed to create the directories.");
    }
    service_library::logInformation("Moving '{}' to '{}'.", source, destination);
    internals::moveRetryingLinkFile(source, destination, internals::moveEntry);
  } catch (...) {
    if (aside) putBack(*aside, destination);
    throw;
  }
  // The move is done; a copy that cannot be removed is logged by deleteObject and left beside it.
  if (aside) deleteObject(*aside);
}

namespace internals {

void moveRetryingLinkFile(std::string_view source,
                          std::string_view destination,
                          const MoveEntryFunction& moveEntry) {
  const int error = moveEntry(source, destination);
  if (error == 0) return;
  if (!isAlreadyExistsError(error) || !fundamentals::endsWithIgnoreCase(destination, ".lnk")) {
    throw FileError(std::string(source), moveFailure(destination, error));
  }
  try {
    deleteFile(Path(std::string(destination)));
    if (const int retryError = moveEntry(source, destination); retryError != 0) {
      throw FileError(std::string(source), moveFailure(destination, retryError));
    }
  } catch (const std::exception& cause) {
    throw FileError(std::string(source),
                    fmt::format("Could not move Windows link file to {}; Error code: {}", destination, error),
                    cause);
  }
}

}  // namespace internals
}  // namespace lum::file_system
