// The launcher-skipped event and the crash report end to end on a machine whose OpenSSL settings allow
// TLS 1.0 and keys and signatures of any strength: a build of RADeveveveroru whose staging collector is
// 127.0.0.1 meets a local HTTPS server that such settings alone would let it post to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/game_folder.h"
#include "tests/servers/https_test_server.h"
#include "tests/servers/loosened_openssl.h"

namespace lum::testing {
namespace {

using std::chrono::milliseconds;

// Before main, so before anything in the process starts OpenSSL: the test's own servers need the
// loosened settings to offer what the program must refuse.
const bool loosened = useLoosenedOpenSslSettings();

constexpr milliseconds kPassLimit{40000};

struct Server {
  const char* name;
  ServerCertificateOptions certificate;
  ServerTls tls;
  bool accepted;
};

const Server kServers[] = {
    {"Sound", {}, ServerTls::Default, true},
    {"OnlyTls11", {}, ServerTls::OnlyTls11, false},
    {"Rsa1024", {.key = "rsa:1024"}, ServerTls::Default, false},
    {"Sha1Signed", {.digest = "sha1"}, ServerTls::Default, false},
    {"CommonNameAndOtherHostInAltNames", {.subjectAltName = "DNS:other.example"}, ServerTls::Default, false},
    {"CommonNameWithoutAltNames", {.subjectAltName = ""}, ServerTls::Default, false},
};

// What posts, and the line it logs when the post succeeded.
struct Sender {
  const char* name;
  std::vector<std::string> arguments;
  std::string succeeded;
};

const Sender kSenders[] = {
    {"SkippedEvent", {"--launcher-skip"}, "Successfully uploaded 'launcher_skipped' launcher metrics to backend."},
    {"CrashReport", {"--launcher-crash-signal"}, "Successfully sent problem report 'signal (type post_mortem)'."},
};

void PrintTo(const Server& server, std::ostream* out) { *out << server.name; }
void PrintTo(const Sender& sender, std::ostream* out) { *out << sender.name; }

std::string readWhole(const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  std::ostringstream text;
  text << input.rdbuf();
  return text.str();
}

class WeakTlsServerTest : public ::testing::TestWithParam<std::tuple<Sender, Server>> {
 protected:
  WeakTlsServerTest() : folder_(LUM_E2E_PRELAUNCHER_BINARY, LUM_FAKE_PROGRAM) {
    const std::string tls = folder_.expand("{root}/tls");
    std::filesystem::create_directories(tls);
    authority_ = makeTestCertificates(tls);
    folder_.writeFile("{install}/resources/certificates.pem", readWhole(authority_.authorityCertificate));
    folder_.writeFile(
        std::string("{root}/programdata/") + LUM_E2E_STORE_FOLDER_NAME + "/Corvane/environment.json",
        R"({"environmentType": "test", "loggingLevel": 7})");
    folder_.setVariable("OPENSSL_CONF", loosenedOpenSslSettings());
  }

  TestGameFolder folder_;
  TestCertificates authority_;
};

TEST_P(WeakTlsServerTest, OnlyASoundServerGetsThePost) {
  ASSERT_TRUE(loosened);
  const auto& [sender, kind] = GetParam();
  folder_.installLauncher({4, 2, 0, 4});
  const TestCertificates certificates = makeServerCertificate(authority_, "collector", kind.certificate);
  HttpsTestServer server(certificates, LUM_E2E_METRICS_PORT, {.status = 204}, kind.tls);

  ChildProcess prelauncher(folder_.prelauncher(sender.arguments));
  const std::optional<ProcessEnd> end = prelauncher.waitForEnd(kPassLimit);

  const std::string log = folder_.logText();
  ASSERT_TRUE(end.has_value()) << log;
  EXPECT_EQ(server.requests().size(), kind.accepted ? 1u : 0u) << log;
  EXPECT_EQ(log.find(sender.succeeded) != std::string::npos, kind.accepted) << log;
  // A refused server is not tried again.
  EXPECT_EQ(log.find("SynchronousRequest: timeout"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Servers, WeakTlsServerTest,
                         ::testing::Combine(::testing::ValuesIn(kSenders), ::testing::ValuesIn(kServers)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "To" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace lum::testing
