#include "http/certificates/certificates.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <fmt/format.h>

#include <mutex>

#include "foundation/error_handling/non_recoverable_error_notification.h"
#include "foundation/error_handling/traced_error.h"
#include "foundation/formatting/qt_formatters.h"
#include "foundation/logging/log.h"
#include "http/certificates/tls_floor.h"

namespace lum::http {

namespace {

constexpr const char* kChannel = "HttpTraffic";
const QByteArray kBegin = "-----BEGIN CERTIFICATE-----";
const QByteArray kEnd = "-----END CERTIFICATE-----";

// Every certificate block of the PEM text, each parsed on its own: Qt would skip a block that does not
// parse without a word, and a file of only such blocks would then trust nothing.
QList<QSslCertificate> parseCertificates(const QByteArray& pem, const std::string& path) {
  QList<QSslCertificate> certificates;
  for (int begin = pem.indexOf(kBegin); begin >= 0; begin = pem.indexOf(kBegin, begin + kBegin.size())) {
    const int end = pem.indexOf(kEnd, begin);
    const QByteArray block = end < 0 ? pem.mid(begin) : pem.mid(begin, end + kEnd.size() - begin);
    const QSslCertificate certificate(block, QSsl::Pem);
    if (certificate.isNull())
      throw error_handling::TracedError(
          fmt::format("Failed to load valid a certificate from '{}'. Certificate in chain:\n{}", path, block));
    certificates.append(certificate);
    if (end < 0) break;
  }
  if (certificates.isEmpty())
    throw error_handling::TracedError(fmt::format("Failed to load a certificate from '{}'. It holds none.", path));
  return certificates;
}

}  // namespace

void loadCertificates(const std::string& path) {
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    service_library::logFatal("The certificate file was not found at '{}'.", path);
    throw error_handling::NonRecoverableErrorNotification(
        "The certificate file was not found. This is an essential component. Please reinstall the application.");
  }
  configuration.setCaCertificates(parseCertificates(file.readAll(), path));
  configuration.setLocalCertificateChain({});
  requireModernTls(configuration);
  QSslConfiguration::setDefaultConfiguration(configuration);
  service_library::logChannelInformation(kChannel, "Successfully loaded the certificates inside '{}'.", path);
}

void loadCertificatesOnce(const std::string& path) {
  // A mutex and a flag rather than std::call_once, whose retry after an exception is not dependable.
  static std::mutex mutex;
  static bool loaded = false;
  const std::lock_guard lock(mutex);
  if (loaded) return;
  loadCertificates(path);
  loaded = true;
}

}  // namespace lum::http
