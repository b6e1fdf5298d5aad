/*
 * Checks which certificates name a host, using real ones issued on the spot. Each row of the table
 * gives a subject, a subject alternative name list, a host and the expected answer; the helper
 * issues a leaf certificate for the first two and namesHost is asked about the third. The subject
 * often repeats the host, which shows that a matching common name alone does not count.
 */
#include "http/certificates/peer_host_check.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "tests/servers/test_certificates.h"

namespace lum::http {
namespace {

QSslCertificate certificateWith(const std::string& subject, const std::string& subjectAltName) {
  // The folder and the authority are static, so all rows share one authority. The folder is built
  // first because the authority's files go into it.
  static QTemporaryDir folder;
  static const lum::testing::TestCertificates authority =
      lum::testing::makeTestCertificates(folder.path().toStdString());
  // Gives each leaf its own name: leaf1, leaf2 and so on.
  static int made = 0;
  const lum::testing::TestCertificates leaf = lum::testing::makeServerCertificate(
      authority, "leaf" + std::to_string(++made), {.subject = subject, .subjectAltName = subjectAltName});
  QFile file(QString::fromStdString(leaf.serverCertificate));
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QSslCertificate(file.readAll(), QSsl::Pem);
}

TEST(PeerHostCheckTest, OnlyTheSubjectAlternativeNamesNameTheHost) {
  const struct {
    const char* subject;
    const char* subjectAltName;
    const char* host;
    bool named;
  } cases[] = {
      {"/CN=127.0.0.1", "IP:127.0.0.1", "127.0.0.1", true},
      {"/CN=127.0.0.1", "DNS:other.example", "127.0.0.1", false},
      {"/CN=127.0.0.1", "", "127.0.0.1", false},
      {"/CN=127.0.0.1", "DNS:127.0.0.1", "127.0.0.1", false},
      {"/CN=x", "IP:127.0.0.2, IP:127.0.0.1", "127.0.0.1", true},
      {"/CN=x", "IP:::1", "::1", true},
      {"/CN=x", "IP:::1", "127.0.0.1", false},
      {"/CN=api.example.com", "", "api.example.com", false},
      {"/CN=x", "DNS:Api.Example.com", "api.example.COM", true},
      {"/CN=x", "DNS:api.example.com", "api.example.com.", true},
      {"/CN=x", "DNS:other.example.com", "api.example.com", false},
      {"/CN=x", "DNS:*.example.com", "api.example.com", true},
      {"/CN=x", "DNS:*.example.com", "a.api.example.com", false},
      {"/CN=x", "DNS:*.example.com", "example.com", false},
      {"/CN=x", "DNS:*.com", "example.com", false},
      {"/CN=x", "DNS:api*.example.com", "api1.example.com", false},
  };
  for (const auto& tested : cases) {
    SCOPED_TRACE(std::string(tested.subjectAltName) + " for " + tested.host);
    const QSslCertificate certificate = certificateWith(tested.subject, tested.subjectAltName);
    // Unreadable PEM gives a null certificate, which would say nothing about the matching.
    ASSERT_FALSE(certificate.isNull());
    EXPECT_EQ(namesHost(certificate, QString::fromUtf8(tested.host)), tested.named);
  }
}

}  // namespace
}  // namespace lum::http
