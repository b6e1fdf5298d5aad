#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>

#include "http/values/qt_object_ptr.h"

namespace lum::problem_reports {

// Where the problem-report sender posts its requests; tests put a fake in its place.
class NetworkAccessManager : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // The reply has no Qt parent: only the returned owner decides its lifetime.
  virtual fundamentals::UniqueQtPtr<QNetworkReply> post(const QNetworkRequest& request,
                                                        const QByteArray& body) = 0;
};

namespace internals {

// Posts through a Qt network access manager of its own. Each request trusts the CA certificates of the
// default SSL configuration as it is at the time of the post, so certificates loaded after this object
// was made are used. A reply is aborted before it is sent to a server whose certificate names the host
// only outside its subject alternative names.
class QtNetworkAccessManager final : public NetworkAccessManager {
  Q_OBJECT

 public:
  explicit QtNetworkAccessManager(QObject* parent = nullptr);
  fundamentals::UniqueQtPtr<QNetworkReply> post(const QNetworkRequest& request, const QByteArray& body) override;

 private:
  QNetworkAccessManager* manager_;  // Qt child
};

}  // namespace internals

}  // namespace lum::problem_reports
