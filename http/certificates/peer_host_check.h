#pragma once

#include <QSslCertificate>
#include <QString>

class QNetworkReply;

namespace lum::http {

// Whether `certificate` names `host` in its subject alternative names: a host name in a DNS entry (a "*"
// as the whole leftmost label stands for one label), an IP address in an IP address entry. The common
// name never counts, although the network layer would accept it.
bool namesHost(const QSslCertificate& certificate, const QString& host);

// Aborts `reply` as soon as its connection is encrypted, before any of the request is sent, when the
// peer's certificate does not name the host of the reply's URL in its subject alternative names.
void requireHostInSubjectAltNames(QNetworkReply& reply);

// Whether requireHostInSubjectAltNames aborted `reply`. Its error is then OperationCanceledError, which is
// a refused server here, as a failed handshake is, and neither a time-out nor an abort of the caller's.
bool refusedForItsCertificate(const QNetworkReply& reply);

}  // namespace lum::http
