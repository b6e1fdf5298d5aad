#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/game_folder.h"
#include "tests/servers/https_test_server.h"
#include "tests/servers/test_certificates.h"

namespace lum::testing {

// Readies `folder` for the loopback collector of the test-only build: makes a test certificate
// authority below {root}/tls, puts it in the launcher's resources/certificates.pem and writes the store
// client's environment.json (which selects the environment, and with it the collector) with the text
// `environmentSettings`. Answers the certificates, for the collector's server.
TestCertificates trustLoopbackCollector(const TestGameFolder& folder, const std::string& environmentSettings);

// A test of the test-only build in a game folder of its own that trusts the loopback collector.
class LoopbackCollectorTest : public ::testing::Test {
 protected:
  static constexpr std::chrono::milliseconds kPassLimit{40000};

  // How a run ended, and what the collector received meanwhile.
  struct Outcome {
    ProcessEnd end;
    std::chrono::steady_clock::time_point endedAt;
    std::vector<RecordedRequest> requests;
  };

  explicit LoopbackCollectorTest(const std::string& environmentSettings);

  // Runs the pre-launcher with `arguments` while the collector answers `answer`, waiting at most
  // kPassLimit for its end; `whileRunning`, when given, gets the pre-launcher once it has started.
  Outcome run(const std::vector<std::string>& arguments, const ServerAnswer& answer,
              const std::function<void(ChildProcess&)>& whileRunning = {});

  TestGameFolder folder_;
  TestCertificates certificates_;
};

}  // namespace lum::testing
