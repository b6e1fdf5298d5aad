#pragma once

#include <string>

namespace lum::http {

// Makes the CA certificates of the PEM file at `path` the only ones the default SSL configuration trusts,
// which every later HTTPS request uses, and sets a floor there: TLS 1.2 at least, no RSA key under 2048
// bits and no SHA-1 signature, whatever the machine's OpenSSL settings allow. Throws
// error_handling::NonRecoverableErrorNotification when the file cannot be opened, and
// error_handling::TracedError when it holds no certificate or a certificate block that does not parse; the
// default configuration is then unchanged.
void loadCertificates(const std::string& path);

// loadCertificates once per process: after one success every call returns at once, whatever its path;
// a failed call throws and leaves the next call to try again. Concurrent first callers wait for the one
// that runs.
void loadCertificatesOnce(const std::string& path);

}  // namespace lum::http
