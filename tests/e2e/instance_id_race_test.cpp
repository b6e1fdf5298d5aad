// Runs that start together on a launcher.ini without "instanceId": several copies of the test-only build
// of RADeveveveroru skip the launcher in one game folder at the same time, and every event that the local
// collector receives carries the one identifier that launcher.ini holds afterwards.
#include <QSettings>
#include <QString>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/game_folder.h"
#include "tests/e2e/loopback_collector.h"
#include "tests/servers/https_test_server.h"

namespace lum::testing {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kPassLimit{40000};
constexpr int kRuns = 4;
constexpr char kLauncherIni[] = "{install}/config/launcher.ini";
const std::string kEndpoint = std::string("/clients/") + LUM_E2E_CLIENT_ID + "/events";

std::size_t occurrences(const std::string& text, const std::string& fragment) {
  std::size_t count = 0;
  for (auto at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++count;
  return count;
}

QString launcherIniValue(const TestGameFolder& folder, const QString& key) {
  QSettings settings(QString::fromStdString(folder.expand(kLauncherIni)), QSettings::IniFormat);
  settings.setIniCodec("UTF-8");
  return settings.value(key).toString();
}

TEST(InstanceIdRaceTest, RunsThatStartTogetherAllSendTheOneIdentifierThatIsStored) {
  TestGameFolder folder(LUM_E2E_PRELAUNCHER_BINARY, LUM_FAKE_PROGRAM);
  const TestCertificates certificates =
      trustLoopbackCollector(folder, R"({"environmentType": "test", "loggingLevel": 7})");
  folder.writeFile(kLauncherIni, "[updates]\nupdatesEnabled=kept\n");

  std::vector<RecordedRequest> requests;
  std::vector<std::unique_ptr<ChildProcess>> runs;
  {
    // Every event is held until all have arrived, so that each run has taken its identifier before any
    // run's settings go.
    HttpsTestServer server(certificates, LUM_E2E_METRICS_PORT, {.status = 204, .hold = true});
    for (int run = 0; run < kRuns; ++run) {
      runs.push_back(std::make_unique<ChildProcess>(folder.prelauncher({"--launcher-skip"})));
    }
    requests = server.waitForRequests(kRuns, kPassLimit);
    server.releaseHeld();
    for (const auto& run : runs) {
      const std::optional<ProcessEnd> end = run->waitForEnd(kPassLimit);
      ASSERT_TRUE(end.has_value()) << "a run did not end\n" << folder.logText();
      EXPECT_EQ(*end, ProcessEnd::exitCode(0)) << describe(*end);
    }
  }

  const std::string log = folder.logText();
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(kRuns)) << log;
  std::set<std::string> sent;
  for (const RecordedRequest& request : requests) {
    EXPECT_EQ(request.target, kEndpoint);
    sent.insert(request.header("X-Instance").value_or(""));
  }
  const QString stored = launcherIniValue(folder, "instanceId");
  EXPECT_EQ(sent, std::set<std::string>{stored.toStdString()}) << log;
  EXPECT_EQ(QUuid::fromString(stored).version(), QUuid::Random) << stored.toStdString();
  EXPECT_EQ(launcherIniValue(folder, "updates/updatesEnabled"), "kept");
  EXPECT_EQ(log.find("the instance identifier is made without it"), std::string::npos) << log;
  EXPECT_EQ(occurrences(log, "Successfully uploaded 'launcher_skipped' launcher metrics to backend."),
            static_cast<std::size_t>(kRuns))
      << log;
}

}  // namespace
}  // namespace lum::testing
