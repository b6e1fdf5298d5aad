#include "foundation/logging/internal/archive_purge.h"

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/PurgeStrategy.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace lum::service_library::internals {
namespace {

namespace fs = std::filesystem;

struct Archive {
  std::string path;
  fs::file_time_type modified;
  // The suffix after the log file's name and the dot, when it is a number.
  std::optional<std::uint64_t> number;
};

std::optional<std::uint64_t> archiveNumber(const std::string& name, std::size_t suffixAt) {
  std::uint64_t number = 0;
  const char* first = name.data() + suffixAt;
  const char* last = name.data() + name.size();
  const auto [end, error] = std::from_chars(first, last, number);
  if (first == last || error != std::errc() || end != last) return std::nullopt;
  return number;
}

bool isOlder(const Archive& left, const Archive& right) {
  if (left.modified != right.modified) return left.modified < right.modified;
  if (left.number.has_value() != right.number.has_value()) return left.number.has_value();
  if (left.number && *left.number != *right.number) return *left.number > *right.number;
  return left.path < right.path;
}

// Only for POCO's listing of the archives, which its purge strategies keep to themselves.
class ArchiveLister final : public Poco::PurgeStrategy {
 public:
  std::vector<Poco::File> archives(const std::string& logFilePath) {
    std::vector<Poco::File> files;
    list(logFilePath, files);
    return files;
  }
  void purge(const std::string&) override {}
};

std::vector<Archive> timedArchives(const std::string& logFilePath) {
  // Every archive's name starts with the log file's name and a dot.
  const std::size_t suffixAt = Poco::Path(logFilePath).getFileName().size() + 1;
  std::vector<Archive> archives;
  for (const Poco::File& file : ArchiveLister().archives(logFilePath)) {
    std::error_code error;
    const auto modified = fs::last_write_time(file.path(), error);
    if (error) continue;  // gone meanwhile, or nothing whose age can be told
    const std::string name = Poco::Path(file.path()).getFileName();
    archives.push_back({file.path(), modified, archiveNumber(name, suffixAt)});
  }
  return archives;
}

}  // namespace

void purgeArchivesBeyond(const file_system::Path& logFilePath, std::size_t count) noexcept {
  try {
    std::vector<Archive> archives = timedArchives(logFilePath.string());
    if (archives.size() <= count) return;
    const auto survivors = archives.end() - static_cast<std::ptrdiff_t>(count);
    std::nth_element(archives.begin(), survivors, archives.end(), isOlder);
    for (auto archive = archives.begin(); archive != survivors; ++archive) {
      std::error_code error;
      fs::remove(archive->path, error);  // another process may have purged it first
    }
  } catch (...) {
    // A folder that cannot be listed keeps its archives; POCO's own purge tries again at a rotation.
  }
}

}  // namespace lum::service_library::internals
