#include "tests/e2e/loopback_collector.h"

#include <filesystem>
#include <optional>

namespace lum::testing {

TestCertificates trustLoopbackCollector(const TestGameFolder& folder, const std::string& environmentSettings) {
  namespace fs = std::filesystem;
  const std::string tls = folder.expand("{root}/tls");
  fs::create_directories(tls);
  TestCertificates certificates = makeTestCertificates(tls);
  const fs::path trusted = folder.expand("{install}/resources/certificates.pem");
  fs::create_directories(trusted.parent_path());
  fs::copy_file(certificates.authorityCertificate, trusted, fs::copy_options::overwrite_existing);
  folder.writeFile(std::string("{root}/programdata/") + LUM_E2E_STORE_FOLDER_NAME + "/Corvane/environment.json",
                   environmentSettings);
  return certificates;
}

LoopbackCollectorTest::LoopbackCollectorTest(const std::string& environmentSettings)
    : folder_(LUM_E2E_PRELAUNCHER_BINARY, LUM_FAKE_PROGRAM),
      certificates_(trustLoopbackCollector(folder_, environmentSettings)) {}

LoopbackCollectorTest::Outcome LoopbackCollectorTest::run(
    const std::vector<std::string>& arguments, const ServerAnswer& answer,
    const std::function<void(ChildProcess&)>& whileRunning) {
  HttpsTestServer server(certificates_, LUM_E2E_METRICS_PORT, answer);
  ChildProcess prelauncher(folder_.prelauncher(arguments));
  if (whileRunning) whileRunning(prelauncher);
  const std::optional<ProcessEnd> end = prelauncher.waitForEnd(kPassLimit);
  const auto endedAt = std::chrono::steady_clock::now();
  if (!end) ADD_FAILURE() << "The pre-launcher did not end.";
  return {end.value_or(ProcessEnd::exitCode(-100)), endedAt, server.requests()};
}

}  // namespace lum::testing
