// How long a pass takes with many archived logs: for each count given (1,000 and 100,000 unless told),
// runs the built RADeveveveroru with --launcher-skip in a fresh game folder whose log folder holds that
// many archives, each a second older than the one before, and a log file due for rotation, and prints
// the time from the start of the process to its end and how many archives are left.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/game_folder.h"
#include "tests/e2e/log_archives.h"

namespace lum::testing {
namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

struct PassFigures {
  Milliseconds time;
  std::size_t archivesLeft;
};

// One pass; empty when it did not end within the limit.
std::optional<PassFigures> timedPass(std::size_t archives) {
  TestGameFolder folder(LUM_PRELAUNCHER_BINARY, LUM_FAKE_PROGRAM);
  // Over the default rotation size of 5 MB, so that the first line of the pass rotates.
  placeLogArchives(folder, archives, 5 * 1024 * 1024);
  const auto startedAt = std::chrono::steady_clock::now();
  ChildProcess prelauncher(folder.prelauncher({"--launcher-skip"}));
  const std::optional<ProcessEnd> end = prelauncher.waitForEnd(std::chrono::minutes(10));
  const auto endedAt = std::chrono::steady_clock::now();
  if (!end) return std::nullopt;
  return PassFigures{std::chrono::duration_cast<Milliseconds>(endedAt - startedAt), logArchives(folder).size()};
}

}  // namespace
}  // namespace lum::testing

int main(int argc, char** argv) {
  std::vector<std::size_t> counts;
  for (int index = 1; index < argc; ++index) counts.push_back(std::strtoul(argv[index], nullptr, 10));
  if (counts.empty()) counts = {1000, 100000};
  for (const std::size_t count : counts) {
    const auto figures = lum::testing::timedPass(count);
    if (!figures) {
      std::printf("%zu archives: the pass did not end within 10 minutes\n", count);
      return 1;
    }
    std::printf("%zu archives: pass %.1f ms, %zu archives left\n", count, figures->time.count(),
                figures->archivesLeft);
  }
  return 0;
}
