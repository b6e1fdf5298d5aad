/*
 * The first two servers get certificates under names of their own, so their files stay apart; the
 * third reuses the certificate it was given, leaving the protocol version as its only weakness.
 */
#include "tests/servers/weak_tls_servers.h"

namespace lum::testing {

std::vector<WeakTlsServer> makeWeakTlsServers(const TestCertificates& authority) {
  return {
      {"an RSA key of 1024 bits", makeServerCertificate(authority, "rsa1024", {.key = "rsa:1024"}),
       ServerTls::Default},
      {"a SHA-1 signature", makeServerCertificate(authority, "sha1", {.digest = "sha1"}), ServerTls::Default},
      {"TLS 1.1 alone", authority, ServerTls::OnlyTls11},
  };
}

}  // namespace lum::testing
