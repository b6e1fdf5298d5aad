// How long the launcher-skip run lives on after the collector's 204: runs the test-only build of
// RADeveveveroru with --launcher-skip against the local HTTPS server a number of times and prints, for
// each run and in summary, the time from the server's reply to the end of the process. The reply follows
// the recorded arrival of the request at once, so the arrival stands for it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/game_folder.h"
#include "tests/e2e/loopback_collector.h"
#include "tests/servers/https_test_server.h"

namespace lum::testing {
namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

// One run in a fresh game folder; empty when it did not end with one request.
std::optional<Milliseconds> replyToExit() {
  TestGameFolder folder(LUM_E2E_PRELAUNCHER_BINARY, LUM_FAKE_PROGRAM);
  const TestCertificates certificates = trustLoopbackCollector(folder, R"({"environmentType": "test"})");

  HttpsTestServer server(certificates, LUM_E2E_METRICS_PORT, {.status = 204});
  ChildProcess prelauncher(folder.prelauncher({"--launcher-skip"}));
  const std::optional<ProcessEnd> end = prelauncher.waitForEnd(std::chrono::seconds(40));
  const auto endedAt = std::chrono::steady_clock::now();
  const std::vector<RecordedRequest> requests = server.requests();
  if (!end || requests.size() != 1) return std::nullopt;
  return std::chrono::duration_cast<Milliseconds>(endedAt - requests.front().receivedAt);
}

}  // namespace
}  // namespace lum::testing

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  std::vector<double> figures;
  for (int run = 1; run <= runs; ++run) {
    const auto figure = lum::testing::replyToExit();
    if (!figure) {
      std::printf("run %d: no single request, or the process did not end\n", run);
      continue;
    }
    figures.push_back(figure->count());
    std::printf("run %d: %.1f ms from the reply to the exit\n", run, figure->count());
  }
  if (figures.empty()) return 1;
  std::sort(figures.begin(), figures.end());
  std::printf("reply to exit over %zu runs: min %.1f ms, median %.1f ms, max %.1f ms\n", figures.size(),
              figures.front(), figures[figures.size() / 2], figures.back());
  return 0;
}
