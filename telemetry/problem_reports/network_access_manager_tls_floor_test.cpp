// The report sender's TLS floor when no launcher authorities were loaded and the system's are trusted, on a
// machine whose OpenSSL settings allow TLS 1.0 and keys and signatures of any strength.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "telemetry/problem_reports/network_access_manager.h"
#include "tests/servers/https_test_server.h"
#include "tests/servers/loosened_openssl.h"
#include "tests/servers/weak_tls_servers.h"

namespace lum::problem_reports::internals {
namespace {

using lum::testing::HttpsTestServer;
using lum::testing::TestCertificates;
using lum::testing::WeakTlsServer;

// Before main, so before anything in the process starts OpenSSL.
const bool loosened = lum::testing::useLoosenedOpenSslSettings();

QNetworkRequest reportTo(std::uint16_t port) {
  QNetworkRequest request(QUrl(QString("https://127.0.0.1:%1/clients/1/events").arg(port)));
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  return request;
}

QNetworkReply::NetworkError waitFor(QNetworkReply& reply) {
  QEventLoop loop;
  QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  if (!reply.isFinished()) loop.exec();
  EXPECT_TRUE(reply.isFinished());
  return reply.error();
}

TEST(QtNetworkAccessManagerTlsFloorTest, TheSystemsAuthoritiesAloneStillKeepTheFloor) {
  ASSERT_TRUE(loosened);
  QTemporaryDir folder;
  const TestCertificates authority = lum::testing::makeTestCertificates(folder.path().toStdString());
  // As the system's store would trust it: no certificates.pem was loaded, so nothing set a floor.
  QSslConfiguration system = QSslConfiguration::defaultConfiguration();
  system.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(authority.authorityCertificate)));
  QSslConfiguration::setDefaultConfiguration(system);

  for (const WeakTlsServer& weak : lum::testing::makeWeakTlsServers(authority)) {
    SCOPED_TRACE(weak.what);
    HttpsTestServer server(weak.certificates, 0, {.status = 204}, weak.tls);
    {
      // Without the floor the machine lets it through, so the refusal below is the sender's own.
      QNetworkAccessManager plain;
      std::unique_ptr<QNetworkReply> reply(plain.post(reportTo(server.port()), "{}"));
      ASSERT_EQ(waitFor(*reply), QNetworkReply::NoError);
      ASSERT_EQ(server.requests().size(), 1u);
    }
    QtNetworkAccessManager manager;
    const fundamentals::UniqueQtPtr<QNetworkReply> reply = manager.post(reportTo(server.port()), "{}");
    EXPECT_EQ(waitFor(*reply), QNetworkReply::SslHandshakeFailedError);
    EXPECT_EQ(server.requests().size(), 1u) << "the report reached the weak server";
  }
  HttpsTestServer strong(authority, 0, {.status = 204});
  QtNetworkAccessManager manager;
  const fundamentals::UniqueQtPtr<QNetworkReply> reply = manager.post(reportTo(strong.port()), "{}");
  EXPECT_EQ(waitFor(*reply), QNetworkReply::NoError);
  EXPECT_EQ(strong.requests().size(), 1u);
}

}  // namespace
}  // namespace lum::problem_reports::internals
