#include "telemetry/problem_reports/network_access_manager.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <string>

#include "http/certificates/certificates.h"
#include "tests/servers/https_test_server.h"

namespace lum::problem_reports::internals {
namespace {

using lum::testing::HttpsTestServer;
using lum::testing::TestCertificates;

QNetworkReply::NetworkError postTo(std::uint16_t port) {
  QtNetworkAccessManager manager;
  QNetworkRequest request(QUrl(QString("https://127.0.0.1:%1/clients/1/events").arg(port)));
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  const fundamentals::UniqueQtPtr<QNetworkReply> reply = manager.post(request, R"({"type":"post_mortem"})");
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  EXPECT_TRUE(reply->isFinished());
  return reply->error();
}

// The network layer also takes a host named only in the certificate's common name.
TEST(QtNetworkAccessManagerTest, AServerNamedOnlyInItsCommonNameGetsNoReport) {
  QTemporaryDir folder;
  const TestCertificates authority = lum::testing::makeTestCertificates(folder.path().toStdString());
  http::loadCertificates(authority.authorityCertificate);
  const struct {
    const char* name;
    std::string subjectAltName;
  } cases[] = {{"other-host", "DNS:other.example"}, {"no-alternative-names", ""}};
  for (const auto& tested : cases) {
    SCOPED_TRACE(tested.name);
    const TestCertificates named = lum::testing::makeServerCertificate(
        authority, tested.name, {.subjectAltName = tested.subjectAltName});
    HttpsTestServer server(named, 0, {.status = 204});
    EXPECT_NE(postTo(server.port()), QNetworkReply::NoError);
    EXPECT_TRUE(server.requests().empty());
  }
  HttpsTestServer named(authority, 0, {.status = 204});
  EXPECT_EQ(postTo(named.port()), QNetworkReply::NoError);
  EXPECT_EQ(named.requests().size(), 1u);
}

}  // namespace
}  // namespace lum::problem_reports::internals
