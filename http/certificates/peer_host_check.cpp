/*
 * Ties a reply to the host it connects to: redirects update the expected host, and each encrypted
 * signal has namesHost compare it with the peer certificate. A mismatch marks the reply and aborts
 * it, and refusedForItsCertificate reads that mark.
 */
#include "http/certificates/peer_host_check.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <memory>

#include "foundation/formatting/qt_formatters.h"
#include "foundation/logging/log.h"

namespace lum::http {
namespace {

constexpr const char* kRefusedProperty = "lumRefusedForItsCertificate";

QString canonicalName(QString name) {
  name = name.toLower();
  // Drops the root dot, so "Example.COM." and "example.com" compare equal.
  if (name.endsWith('.')) name.chop(1);
  return name;
}

bool matchesDnsEntry(const QString& entry, const QString& host) {
  const QString pattern = canonicalName(entry);
  if (!pattern.startsWith("*.")) return pattern == host;
  // Only a whole leftmost label, and never over a public suffix alone such as "*.com".
  const QString rest = pattern.mid(1);
  // For "*.example.com" rest is ".example.com": "api.example.com" matches from its first dot on,
  // while "a.b.example.com" leaves ".b.example.com" and does not.
  const int firstDot = host.indexOf('.');
  return rest.count('.') >= 2 && firstDot > 0 && host.mid(firstDot) == rest;
}

}  // namespace

bool namesHost(const QSslCertificate& certificate, const QString& host) {
  const auto names = certificate.subjectAlternativeNames();
  const QHostAddress address(host);
  // An IP address is never compared with DNS entries. The strict conversion also keeps an IPv4
  // address apart from its IPv6-mapped form.
  if (!address.isNull()) {
    for (const QString& entry : names.values(QSsl::IpAddressEntry)) {
      if (QHostAddress(entry).isEqual(address, QHostAddress::StrictConversion)) return true;
    }
    return false;
  }
  const QString wanted = canonicalName(host);
  for (const QString& entry : names.values(QSsl::DnsEntry)) {
    if (matchesDnsEntry(entry, wanted)) return true;
  }
  return false;
}

void requireHostInSubjectAltNames(QNetworkReply& reply) {
  // A followed redirect connects to its target's host, which is told before that connection is made.
  const auto host = std::make_shared<QString>(reply.url().host());
  QObject::connect(
      &reply, &QNetworkReply::redirected, &reply, [host](const QUrl& target) { *host = target.host(); },
      Qt::DirectConnection);
  // The direct connection runs the check inside the signal's emission, before the network code
  // goes on.
  QObject::connect(
      &reply, &QNetworkReply::encrypted, &reply,
      [&reply, host] {
        if (namesHost(reply.sslConfiguration().peerCertificate(), *host)) return;
        service_library::logError(
            "The server's certificate does not name the host '{}' in its subject alternative names; the "
            "request is aborted before it is sent.",
            *host);
        // Set before abort(), which emits finished, so that handlers of that signal already see
        // the mark.
        reply.setProperty(kRefusedProperty, true);
        reply.abort();
      },
      Qt::DirectConnection);
}

bool refusedForItsCertificate(const QNetworkReply& reply) { return reply.property(kRefusedProperty).toBool(); }

}  // namespace lum::http
