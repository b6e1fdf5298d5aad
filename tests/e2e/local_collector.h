#pragma once

#include <string>

#include "tests/e2e/game_folder.h"
#include "tests/servers/test_certificates.h"

namespace lum::testing {

// Readies the game folder for the test-only build's collector on 127.0.0.1: makes a test certificate
// authority, writes it to the launcher's resources/certificates.pem, and writes the store client's
// environment.json with `environmentSettings`. Returns the certificates for the collector's server.
TestCertificates trustLocalCollector(TestGameFolder& folder, const std::string& environmentSettings);

}  // namespace lum::testing
