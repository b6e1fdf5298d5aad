#pragma once

#include <string>

namespace lum::testing {

// A certificate authority and a server certificate for 127.0.0.1 that it signed, made at test time with
// the openssl tool, as PEM files in one folder.
struct TestCertificates {
  std::string authorityCertificate;  // what clients are told to trust
  std::string serverCertificate;
  std::string serverKey;
  std::string authorityKey;
};

// Creates the files in `folder` (which must exist). Throws std::runtime_error when openssl fails.
TestCertificates makeTestCertificates(const std::string& folder);

// How another server certificate of the same authority differs.
struct ServerCertificateOptions {
  std::string subject = "/CN=127.0.0.1";
  std::string subjectAltName = "IP:127.0.0.1";  // empty for none
  std::string key = "ec";                       // or an openssl key option such as "rsa:1024"
  std::string digest = "sha256";                // what the authority signs with
};

// A server certificate and key named `name`, signed by the authority of `authority`, in the folder of its
// files; the result trusts that same authority. Throws std::runtime_error when openssl fails.
TestCertificates makeServerCertificate(const TestCertificates& authority, const std::string& name,
                                       const ServerCertificateOptions& options);

}  // namespace lum::testing
