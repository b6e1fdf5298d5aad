#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QNetworkReply>
#include <QSslError>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/environment/known_folders.h"
#include "tests/support/temporary_user_folders.h"

namespace lum::testing {

// A reply whose status, headers, body and error the test chooses, and that finishes when told to.
class FakeNetworkReply final : public QNetworkReply {
 public:
  explicit FakeNetworkReply(const QUrl& url = QUrl("https://example.com/fake")) {
    setUrl(url);
    setOperation(QNetworkAccessManager::GetOperation);
    open(QIODevice::ReadOnly);
  }

  void setStatus(int status) { setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status); }
  void addHeader(const QByteArray& name, const QByteArray& value) { setRawHeader(name, value); }
  void setBody(const QByteArray& body) { body_ = body; }
  void failWith(NetworkError error, const QString& text) { setError(error, text); }

  // What a reply of the network layer does when it is done: the error signal first, then finished.
  void finish() {
    setFinished(true);
    if (error() != NoError) emit errorOccurred(error());
    emit finished();
  }
  void redirectTo(const QUrl& target) { emit redirected(target); }
  void reportSslErrors(const QList<QSslError>& errors) { emit sslErrors(errors); }

  void abort() override { failWith(OperationCanceledError, "Operation canceled"); }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return (body_.size() - position_) + QIODevice::bytesAvailable(); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 count = std::min<qint64>(maxSize, body_.size() - position_);
    if (count <= 0) return -1;
    std::copy_n(body_.constData() + position_, count, data);
    position_ += count;
    return count;
  }

 private:
  QByteArray body_;
  qint64 position_ = 0;
};

// Points the store client's folders at a temporary folder whose environment.json turns the "HttpTraffic"
// channel on at debug level. The settings are read once per process, so the tests of one process share one
// folder.
inline void useTestClientSettings() {
  static const bool written = [] {
    TemporaryUserFolders::forTheProcess();
    const std::string client = environment::clientProgramDataPath();
    QDir().mkpath(QString::fromStdString(client));
    std::ofstream(client + "/environment.json")
        << R"({"loggingChannels": [{"level": 7, "name": "HttpTraffic"}]})";
    return true;
  }();
  (void)written;
}

}  // namespace lum::testing
