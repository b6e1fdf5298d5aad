/*
 * Runs the certificate loading against real files in a temporary folder. The fixture makes two
 * self-signed certificates once for the suite, and one test feeds the loader a missing file,
 * unusable contents and then valid files. After each unusable file it compares the process-wide
 * trusted set with the one read at the start. The order of steps matters: the first success of
 * loadCertificatesOnce turns its later calls into no-ops.
 */
#include "http/certificates/certificates.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include "foundation/error_handling/non_recoverable_error_notification.h"
#include "foundation/error_handling/traced_error.h"
#include "tests/support/log_capture.h"

namespace lum::http {
namespace {

class CertificatesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder has to exist before makeCertificate, which puts its key and PEM files there.
    // Deleting the object in TearDownTestSuite removes the files as well.
    folder_ = new QTemporaryDir;
    ASSERT_TRUE(folder_->isValid());
    first_ = makeCertificate("first");
    second_ = makeCertificate("second");
  }
  static void TearDownTestSuite() { delete folder_; }

  // A self-signed certificate made by the openssl tool, as PEM text.
  static QByteArray makeCertificate(const QString& name) {
    const QString key = folder_->filePath(name + ".key");
    const QString certificate = folder_->filePath(name + ".pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                              "/CN=" + name, "-keyout", key, "-out", certificate});
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function returns one. After a failure the steps below still run, and the result may be
    // empty.
    EXPECT_TRUE(openssl.waitForFinished(30000));
    EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    QFile file(certificate);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }

  // The QFile is closed, and so flushed, when it goes out of scope, so the returned path can go
  // straight to the loader.
  static std::string write(const QString& name, const QByteArray& contents) {
    const QString path = folder_->filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    return path.toStdString();
  }

  static QList<QSslCertificate> trusted() { return QSslConfiguration::defaultConfiguration().caCertificates(); }

  static inline QTemporaryDir* folder_ = nullptr;
  static inline QByteArray first_;
  static inline QByteArray second_;
};

// The default configuration is process-wide, so the cases run in this order in one test.
TEST_F(CertificatesTest, OnlyAFileOfValidCertificatesReplacesTheTrustedSet) {
  const QList<QSslCertificate> before = trusted();
  lum::testing::LogCapture capture;

  const std::string missing = folder_->filePath("missing.pem").toStdString();
  try {
    // This failure must not count as the one load: otherwise the calls in the loop below would
    // return at once and reach ADD_FAILURE.
    loadCertificatesOnce(missing);
    ADD_FAILURE() << "loaded a missing file";
  } catch (const error_handling::NonRecoverableErrorNotification& error) {
    EXPECT_EQ(error.message(),
              "The certificate file was not found. This is an essential component. Please reinstall the "
              "application.");
  }
  EXPECT_TRUE(capture.contains("The certificate file was not found at '" + missing + "'."));

  struct Case {
    const char* name;
    QByteArray contents;
    std::string message;
  };
  const QByteArray broken = "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n";
  // The last case puts a valid certificate before the bad block, so it shows that one bad block
  // refuses the whole file. Its message holds the trimmed block because the parser cuts the block
  // right after the END marker, without the final newline.
  const Case refused[] = {
      {"empty.pem", "", "Failed to load a certificate from '{}'. It holds none."},
      {"comment.pem", "# no certificates here\n", "Failed to load a certificate from '{}'. It holds none."},
      {"broken.pem", first_ + broken,
       "Failed to load valid a certificate from '{}'. Certificate in chain:\n" + broken.trimmed().toStdString()},
  };
  for (const Case& c : refused) {
    const std::string path = write(c.name, c.contents);
    std::string expected = c.message;
    expected.replace(expected.find("{}"), 2, path);
    try {
      loadCertificatesOnce(path);
      ADD_FAILURE() << "loaded " << c.name;
    } catch (const error_handling::TracedError& error) {
      EXPECT_EQ(error.message(), expected);
    }
    EXPECT_EQ(trusted(), before) << c.name;
  }

  loadCertificatesOnce(write("both.pem", first_ + second_));
  const QList<QSslCertificate> both = QSslCertificate::fromData(first_ + second_, QSsl::Pem);
  // Keeps the comparison below from passing on two equally short lists.
  ASSERT_EQ(both.size(), 2);
  EXPECT_EQ(trusted(), both);

  // After one success the once-only load ignores later paths.
  loadCertificatesOnce(write("second.pem", second_));
  EXPECT_EQ(trusted(), both);
  // The direct call bypasses the once-only flag. It replaces the set rather than adding to it, so
  // the first certificate is no longer trusted.
  loadCertificates(folder_->filePath("second.pem").toStdString());
  EXPECT_EQ(trusted(), QSslCertificate::fromData(second_, QSsl::Pem));
}

}  // namespace
}  // namespace lum::http
