#include "http/certificates/tls_floor.h"

#include <QByteArray>

namespace lum::http {

void requireModernTls(QSslConfiguration& configuration) {
  configuration.setProtocol(QSsl::TlsV1_2OrLater);
  // Applied after the machine's own OpenSSL settings. Security level 2 refuses the weak keys and SHA-1
  // signatures, in the peer's chain as in the handshake.
  configuration.setBackendConfigurationOption("CipherString", QByteArray("DEFAULT:@SECLEVEL=2"));
}

}  // namespace lum::http
