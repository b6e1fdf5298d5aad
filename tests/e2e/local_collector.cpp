#include "tests/e2e/local_collector.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace lum::testing {

TestCertificates trustLocalCollector(TestGameFolder& folder, const std::string& environmentSettings) {
  const std::string tls = folder.expand("{root}/tls");
  std::filesystem::create_directories(tls);
  TestCertificates certificates = makeTestCertificates(tls);
  std::ifstream authority(certificates.authorityCertificate, std::ios::binary);
  std::ostringstream text;
  text << authority.rdbuf();
  folder.writeFile("{install}/resources/certificates.pem", text.str());
  folder.writeFile(std::string("{root}/programdata/") + LUM_E2E_STORE_FOLDER_NAME + "/Corvane/environment.json",
                   environmentSettings);
  return certificates;
}

}  // namespace lum::testing
