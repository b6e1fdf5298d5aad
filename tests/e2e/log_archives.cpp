#include "tests/e2e/log_archives.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace lum::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kLogFile[] = "{install}/logs/RADeveveveroru.log";

}  // namespace

void placeLogArchives(const TestGameFolder& folder, std::size_t count, std::size_t logFileBytes) {
  const std::string log = folder.expand(kLogFile);
  fs::create_directories(fs::path(log).parent_path());
  const auto now = fs::file_time_type::clock::now();
  for (std::size_t number = 0; number < count; ++number) {
    const std::string archive = log + "." + std::to_string(number);
    std::ofstream(archive) << "archive " << number << '\n';
    fs::last_write_time(archive, now - std::chrono::seconds(number + 1));
  }
  std::ofstream(log) << "current\n" << std::string(logFileBytes, 'x');
}

std::map<std::string, std::string> logArchives(const TestGameFolder& folder) {
  const fs::path log = folder.expand(kLogFile);
  const std::string prefix = log.filename().string() + ".";
  std::map<std::string, std::string> archives;
  for (const auto& entry : fs::directory_iterator(log.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    std::ifstream file(entry.path());
    std::string firstLine;
    std::getline(file, firstLine);
    archives[name.substr(prefix.size())] = firstLine;
  }
  return archives;
}

}  // namespace lum::testing
