#pragma once

#include <string>

namespace lum::testing {

// A certificate authority and a server certificate for 127.0.0.1 that it signed, made at test time with
// the openssl tool, as PEM files in one folder.
struct TestCertificates {
  std::string authorityCertificate;  // what clients are told to trust
  std::string serverCertificate;
  std::string serverKey;
};

// Creates the files in `folder` (which must exist). Throws std::runtime_error when openssl fails.
TestCertificates makeTestCertificates(const std::string& folder);

}  // namespace lum::testing
