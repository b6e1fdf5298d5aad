#pragma once

#include <QSslConfiguration>

namespace lum::http {

// Sets the floor every HTTPS connection of the program keeps, whatever the machine's OpenSSL settings
// allow: TLS 1.2 at least, no RSA, DSA or DH key under 2048 bits and no SHA-1 signature.
void requireModernTls(QSslConfiguration& configuration);

}  // namespace lum::http
