// The TLS floor of the loaded configuration, on a machine whose OpenSSL settings allow TLS 1.0 and keys
// and signatures of any strength.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "http/certificates/certificates.h"
#include "tests/servers/https_test_server.h"
#include "tests/servers/loosened_openssl.h"
#include "tests/servers/weak_tls_servers.h"

namespace lum::http {
namespace {

using lum::testing::HttpsTestServer;
using lum::testing::TestCertificates;
using lum::testing::WeakTlsServer;

// Before main, so before anything in the process starts OpenSSL.
const bool loosened = lum::testing::useLoosenedOpenSslSettings();

// What a GET came to. The status stays 0 when no HTTP answer arrived, as after a refused
// handshake.
struct Outcome {
  QNetworkReply::NetworkError error = QNetworkReply::UnknownNetworkError;
  int status = 0;
};

// A GET of https://127.0.0.1:`port`/ with `configuration`, or with what the request has by default.
Outcome get(std::uint16_t port, const QSslConfiguration* configuration) {
  // A new manager for each call, so that no connection kept open by an earlier call is used again.
  QNetworkAccessManager manager;
  QNetworkRequest request(QUrl(QString("https://127.0.0.1:%1/").arg(port)));
  if (configuration != nullptr) request.setSslConfiguration(*configuration);
  // The reply is a child of the manager. Declared after it, it is deleted first and so never
  // twice.
  std::unique_ptr<QNetworkReply> reply(manager.get(request));
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Ends the wait after 20 seconds; the reply is then unfinished and the expectation below fails.
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  // The finished signal of a reply that is already done will not come again, so the loop must not
  // start.
  if (!reply->isFinished()) loop.exec();
  EXPECT_TRUE(reply->isFinished());
  return {reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()};
}

class TlsFloorTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite: both tests share the certificates and the list of weak servers,
  // which is made from the authority and so comes after it.
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    const std::string path = folder_->path().toStdString();
    authority_ = new TestCertificates(lum::testing::makeTestCertificates(path));
    weak_ = new std::vector<WeakTlsServer>(lum::testing::makeWeakTlsServers(*authority_));
  }
  // The reverse order of the set-up. The folder goes last, since deleting it removes the files
  // that the others refer to.
  static void TearDownTestSuite() {
    delete weak_;
    delete authority_;
    delete folder_;
  }

  static inline QTemporaryDir* folder_ = nullptr;
  static inline TestCertificates* authority_ = nullptr;
  static inline std::vector<WeakTlsServer>* weak_ = nullptr;
};

// Without this, the test below would prove nothing.
TEST_F(TlsFloorTest, TheLoosenedMachineSettingsAloneLetEveryWeakServerThrough) {
  ASSERT_TRUE(loosened);
  // Changes nothing but the authorities, so that the machine's settings alone decide about
  // protocol and strength.
  QSslConfiguration trusting;
  trusting.setCaCertificates(
      QSslCertificate::fromPath(QString::fromStdString(authority_->authorityCertificate)));
  for (const WeakTlsServer& weak : *weak_) {
    SCOPED_TRACE(weak.what);
    HttpsTestServer server(weak.certificates, 0, {.status = 200, .body = "sent"}, weak.tls);
    const Outcome outcome = get(server.port(), &trusting);
    EXPECT_EQ(outcome.error, QNetworkReply::NoError);
    EXPECT_EQ(outcome.status, 200);
    // Exactly one request arrived, so the answer really came from this server.
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

TEST_F(TlsFloorTest, TheLoadedConfigurationRefusesEveryWeakServerBeforeAnythingIsSent) {
  ASSERT_TRUE(loosened);
  loadCertificates(authority_->authorityCertificate);
  // The HTTP client's requests take the default configuration; the problem-report sender sets it on each.
  const QSslConfiguration loaded = QSslConfiguration::defaultConfiguration();
  // A null pointer leaves the request with its default configuration. The cast gives both list
  // elements one type.
  for (const QSslConfiguration* configuration : {static_cast<const QSslConfiguration*>(nullptr), &loaded}) {
    SCOPED_TRACE(configuration == nullptr ? "default" : "set on the request");
    for (const WeakTlsServer& weak : *weak_) {
      SCOPED_TRACE(weak.what);
      HttpsTestServer server(weak.certificates, 0, {.status = 200, .body = "sent"}, weak.tls);
      const Outcome outcome = get(server.port(), configuration);
      EXPECT_EQ(outcome.error, QNetworkReply::SslHandshakeFailedError);
      // The error alone would not show that nothing was sent; the server's empty list does.
      EXPECT_TRUE(server.requests().empty());
    }
    // The counterpart: a server with the ordinary certificates gets through, so the refusals above
    // come from the weakness and not from an unknown authority or a configuration that refuses
    // everyone.
    HttpsTestServer strong(*authority_, 0, {.status = 200, .body = "sent"});
    EXPECT_EQ(get(strong.port(), configuration).status, 200);
  }
}

}  // namespace
}  // namespace lum::http
