#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lum::testing {

// How one fake program was called, as it recorded it.
struct FakeRecord {
  std::string name;
  std::string path;
  std::string mode;
  std::vector<std::string> arguments;
  std::string workingDirectory;
  pid_t pid = 0;
  std::map<std::string, std::optional<std::string>> environment;
  // What it inherited: its open descriptors, the targets of descriptors 0, 1 and 2 (empty when one was
  // closed), and the numbers of the signals blocked and ignored.
  std::vector<int> descriptors;
  std::vector<std::string> standardStreams;
  std::vector<int> blockedSignals;
  std::vector<int> ignoredSignals;
};

// The records in the order they were written; none when the file does not exist. Throws
// std::runtime_error for a line that is not a record.
std::vector<FakeRecord> readFakeRecords(const std::string& file);

}  // namespace lum::testing
