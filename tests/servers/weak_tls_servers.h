#pragma once

#include <vector>

#include "tests/servers/https_test_server.h"
#include "tests/servers/test_certificates.h"

namespace lum::testing {

// A server that only a loosened TLS configuration accepts, with what makes it weak.
struct WeakTlsServer {
  const char* what;
  TestCertificates certificates;
  ServerTls tls;
};

// One server for each weakness the program refuses: a 1024-bit RSA key, a SHA-1 signature, TLS 1.1 alone;
// each certificate is signed by `authority` and kept in the folder of its files.
std::vector<WeakTlsServer> makeWeakTlsServers(const TestCertificates& authority);

}  // namespace lum::testing
